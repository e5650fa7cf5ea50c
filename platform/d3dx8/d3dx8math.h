// D3DX 8's maths: D3DX 9's types and functions under the same names (one implementation, one
// set of conventions: row vectors, left-handed, see platform/d3dx9/README.md).
#pragma once

#include "platform/d3dx9/d3dx9math.h"

namespace korvane::d3dx8 {

using d3dx9::D3DX_PI, d3dx9::D3DXVECTOR2, d3dx9::D3DXVECTOR3, d3dx9::D3DXVECTOR4, d3dx9::D3DXMATRIX,
    d3dx9::D3DXQUATERNION, d3dx9::D3DXPLANE;
using d3dx9::D3DXBoxBoundProbe, d3dx9::D3DXComputeBoundingBox, d3dx9::D3DXComputeBoundingSphere,
    d3dx9::D3DXIntersectTri, d3dx9::D3DXMatrixDeterminant, d3dx9::D3DXMatrixIdentity,
    d3dx9::D3DXMatrixInverse, d3dx9::D3DXMatrixIsIdentity, d3dx9::D3DXMatrixLookAtLH,
    d3dx9::D3DXMatrixMultiply, d3dx9::D3DXMatrixOrthoLH, d3dx9::D3DXMatrixOrthoOffCenterLH,
    d3dx9::D3DXMatrixPerspectiveFovLH, d3dx9::D3DXMatrixPerspectiveLH,
    d3dx9::D3DXMatrixPerspectiveOffCenterLH, d3dx9::D3DXMatrixReflect,
    d3dx9::D3DXMatrixRotationAxis, d3dx9::D3DXMatrixRotationQuaternion,
    d3dx9::D3DXMatrixRotationX, d3dx9::D3DXMatrixRotationY,
    d3dx9::D3DXMatrixRotationYawPitchRoll, d3dx9::D3DXMatrixRotationZ, d3dx9::D3DXMatrixScaling,
    d3dx9::D3DXMatrixTranslation, d3dx9::D3DXMatrixTranspose, d3dx9::D3DXPlaneDot,
    d3dx9::D3DXPlaneDotCoord, d3dx9::D3DXPlaneDotNormal, d3dx9::D3DXPlaneFromPointNormal,
    d3dx9::D3DXPlaneFromPoints, d3dx9::D3DXPlaneIntersectLine, d3dx9::D3DXPlaneNormalize,
    d3dx9::D3DXPlaneTransform, d3dx9::D3DXQuaternionIdentity, d3dx9::D3DXQuaternionMultiply,
    d3dx9::D3DXQuaternionNormalize, d3dx9::D3DXQuaternionRotationAxis,
    d3dx9::D3DXQuaternionRotationMatrix, d3dx9::D3DXQuaternionRotationYawPitchRoll,
    d3dx9::D3DXQuaternionSlerp, d3dx9::D3DXSphereBoundProbe, d3dx9::D3DXVec2Length,
    d3dx9::D3DXVec2Normalize, d3dx9::D3DXVec3Add, d3dx9::D3DXVec3Cross, d3dx9::D3DXVec3Dot,
    d3dx9::D3DXVec3Length, d3dx9::D3DXVec3LengthSq, d3dx9::D3DXVec3Lerp,
    d3dx9::D3DXVec3Maximize, d3dx9::D3DXVec3Minimize, d3dx9::D3DXVec3Normalize,
    d3dx9::D3DXVec3Project, d3dx9::D3DXVec3Scale, d3dx9::D3DXVec3Subtract,
    d3dx9::D3DXVec3Transform, d3dx9::D3DXVec3TransformCoord, d3dx9::D3DXVec3TransformNormal,
    d3dx9::D3DXVec3Unproject, d3dx9::D3DXVec4Dot, d3dx9::D3DXVec4Length,
    d3dx9::D3DXVec4Normalize, d3dx9::D3DXVec4Transform;

}  // namespace korvane::d3dx8
