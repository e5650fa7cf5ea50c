// JPEG decoding and encoding through libjpeg. Errors never leave libjpeg by exit(): error_exit
// jumps back to the caller, which raises EJPEG; warnings such as a premature end of data are
// treated as errors too, so a truncated file is reported rather than shown half grey.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include <QImage>

#include "platform/vcl/graphics.h"

namespace korvane::vcl {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {0};
};

void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  // level -1: a warning (corrupt data, premature end); treat it as the error it is for us.
  if (level < 0) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
  }
}

void Quiet(j_common_ptr) {}

}  // namespace

QImage DecodeJPEG(const std::uint8_t* data, std::size_t size) {
  if (!data || size < 4) throw EJPEG("JPEG error: not enough data");
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  err.pub.output_message = Quiet;
  // Objects that must survive the longjmp live outside the jumped-over scope.
  QImage* volatile result = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    delete result;
    throw EJPEG(std::string("JPEG error: ") + err.message);
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width > 32768 || cinfo.output_height > 32768) {
    jpeg_destroy_decompress(&cinfo);
    throw EJPEG("JPEG error: picture too large");
  }
  result = new QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
  if (result->isNull()) {
    jpeg_destroy_decompress(&cinfo);
    delete result;
    throw EJPEG("JPEG error: not enough memory");
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = result->scanLine(int(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  QImage out = *result;
  delete result;
  return out;
}

std::vector<std::uint8_t> EncodeJPEG(const QImage& image, int quality) {
  QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  jpeg_compress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.output_message = Quiet;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    throw EJPEG(std::string("JPEG error: ") + err.message);
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(rgb.width());
  cinfo.image_height = JDIMENSION(rgb.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uchar*>(rgb.constScanLine(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;
int TJPEGImage::Width() const { return image_ ? image_->width() : 0; }
int TJPEGImage::Height() const { return image_ ? image_->height() : 0; }
void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }
bool TJPEGImage::Empty() const { return !image_ || image_->isNull(); }

void TJPEGImage::LoadFromStream(TStream& s) {
  std::string data = s.ReadRest();
  QImage img = DecodeJPEG(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  image_ = std::make_unique<QImage>(img);
  Changed();
}

void TJPEGImage::SaveToStream(TStream& s) {
  if (!image_) throw EInvalidGraphicOperation("Cannot save an empty JPEG image");
  QImage src = grayscale_ ? image_->convertToFormat(QImage::Format_Grayscale8) : *image_;
  std::vector<std::uint8_t> bytes = EncodeJPEG(src, quality_);
  s.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
}

void TJPEGImage::Assign(const TGraphic* source) {
  if (source == this) return;
  image_ = source && !source->Empty()
               ? std::make_unique<QImage>(source->ToImage().convertToFormat(QImage::Format_RGB888))
               : nullptr;
  Changed();
}

QImage TJPEGImage::ToImage() const {
  if (!image_) return QImage();
  QImage out = image_->convertToFormat(QImage::Format_RGB32);
  return grayscale_ ? out.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32) : out;
}

void TJPEGImage::AssignTo(TBitmap& bitmap) const {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.Assign(this);
}

}  // namespace korvane::vcl
