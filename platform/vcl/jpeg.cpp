// JPEG decoding and encoding through libjpeg. Errors never leave libjpeg by exit(): error_exit
// jumps back to the caller, which raises EJPEG; warnings such as a premature end of data are
// treated as errors too, so a truncated file is reported rather than shown half grey.
#include <algorithm>
#include <bit>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include <QImage>

#include "platform/vcl/graphics.h"

namespace korvane::vcl {

static_assert(std::endian::native == std::endian::little, "JPEG rows are decoded as little-endian words");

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

// The fewest bytes a JPEG of this header's size can have: every 8 x 8 block of every component
// is coded at least once, in at least one bit (a Huffman code is never shorter). Arithmetic
// coding has no such floor and is refused before this is asked.
std::uint64_t LeastDataBytes(const jpeg_decompress_struct& cinfo) {
  int maxH = 1, maxV = 1;
  for (int c = 0; c < cinfo.num_components; ++c) {
    maxH = std::max(maxH, cinfo.comp_info[c].h_samp_factor);
    maxV = std::max(maxV, cinfo.comp_info[c].v_samp_factor);
  }
  std::uint64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const std::uint64_t w = std::uint64_t(cinfo.image_width) * std::uint64_t(cinfo.comp_info[c].h_samp_factor);
    const std::uint64_t h = std::uint64_t(cinfo.image_height) * std::uint64_t(cinfo.comp_info[c].v_samp_factor);
    blocks += (w + 8 * std::uint64_t(maxH) - 1) / (8 * std::uint64_t(maxH)) *
              ((h + 8 * std::uint64_t(maxV) - 1) / (8 * std::uint64_t(maxV)));
  }
  return (blocks + 7) / 8;
}

// Reads the header and, when `rows` is given, decodes at 1/`scale` into the rows it hands out.
// Everything between setjmp and the end is plain data or libjpeg's own, as longjmp requires.
TJPEGHeader Decompress(const std::uint8_t* data, std::size_t size, int scale, const JPEGRows* rows) {
  if (!data || size < 4) throw EJPEG("JPEG error: not enough data");
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  err.pub.output_message = Quiet;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (err.pub.msg_code == JERR_NO_BACKING_STORE)  // the memory limit below
      throw EJPEG("JPEG error: decoding the picture at this size would take too much memory");
    throw EJPEG(std::string("JPEG error: ") + err.message);
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  const char* refused = nullptr;
  if (cinfo.arith_code) refused = "JPEG error: arithmetic-coded pictures are not supported";
  else if (LeastDataBytes(cinfo) > size) refused = "JPEG error: the file is too short for a picture of its size";
  const TJPEGHeader header{int(cinfo.image_width), int(cinfo.image_height), cinfo.num_components};
  if (refused || !rows) {
    jpeg_destroy_decompress(&cinfo);
    if (refused) throw EJPEG(refused);
    return header;
  }
  cinfo.scale_num = 1;
  cinfo.scale_denom = unsigned(scale);
  cinfo.out_color_space = JCS_EXT_BGRA;  // 0xFFRRGGBB in a little-endian word
  // libjpeg's own memory is held to four times the decoded picture's: a progressive file keeps
  // every coefficient of the full picture while it decodes, which a scaled decode must not cost.
  jpeg_calc_output_dimensions(&cinfo);
  cinfo.mem->max_memory_to_use =
      long(std::min<std::uint64_t>(16 * std::uint64_t(cinfo.output_width) * cinfo.output_height + (16u << 20), LONG_MAX));
  jpeg_start_decompress(&cinfo);
  std::uint32_t* out = nullptr;
  try {
    out = (*rows)(int(cinfo.output_width), int(cinfo.output_height));
  } catch (...) {
    jpeg_destroy_decompress(&cinfo);
    throw;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW lines[16];
    const JDIMENSION first = cinfo.output_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(16, cinfo.output_height - first);
    for (JDIMENSION i = 0; i < count; ++i)
      lines[i] = reinterpret_cast<JSAMPROW>(out + std::size_t(first + i) * cinfo.output_width);
    jpeg_read_scanlines(&cinfo, lines, count);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return header;
}

}  // namespace

TJPEGHeader ReadJPEGHeader(const std::uint8_t* data, std::size_t size) { return Decompress(data, size, 1, nullptr); }

void DecodeJPEG32(const std::uint8_t* data, std::size_t size, int scale, const JPEGRows& rows) {
  if (scale != 1 && scale != 2 && scale != 4 && scale != 8) throw EJPEG("JPEG error: no such scale");
  Decompress(data, size, scale, &rows);
}

QImage DecodeJPEG(const std::uint8_t* data, std::size_t size) {
  QImage image;
  DecodeJPEG32(data, size, 1, [&](int width, int height) {
    if (width > 32768 || height > 32768) throw EJPEG("JPEG error: picture too large");
    image = QImage(width, height, QImage::Format_RGB32);
    if (image.isNull()) throw EJPEG("JPEG error: not enough memory");
    return reinterpret_cast<std::uint32_t*>(image.bits());
  });
  return image;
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
