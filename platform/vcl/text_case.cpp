/*
 * Changes case by a round trip through QString, so the result can differ in byte length.
 */
#include <QString>

#include "platform/vcl/internal.h"
#include "platform/vcl/sysutils.h"

namespace korvane::vcl {

std::string AnsiUpperCase(const std::string& s) { return detail::S(detail::Q(s).toUpper()); }
std::string AnsiLowerCase(const std::string& s) { return detail::S(detail::Q(s).toLower()); }

}  // namespace korvane::vcl
