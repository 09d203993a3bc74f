#include "engine/render/Png.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

// stb's own file writer ignores failed writes: the bytes go through this checked sink instead.
struct Sink {
  std::FILE* f;
  int error = 0;
};

void SinkWrite(void* context, void* data, int size) {
  auto* sink = static_cast<Sink*>(context);
  if (sink->error || size <= 0) return;
  if (std::fwrite(data, 1, static_cast<std::size_t>(size), sink->f) != static_cast<std::size_t>(size))
    sink->error = errno ? errno : EIO;
}

}  // namespace

bool WritePng(const std::string& path, const PixelImage& image, std::string& error) {
  if (path.empty()) {
    error = "no file name to write the image to (expected a path for a PNG file)";
    return false;
  }
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    error = "no image to write to " + path;
    return false;
  }
  // Written beside the target and renamed over it, so a failed write never leaves half an
  // image or harms the old one. A target that is no regular file (a device, a FIFO) is
  // refused: renaming over it would replace it.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = "cannot write " + path + ": not a regular file (expected a path for a PNG file)";
    return false;
  }
  const std::string tmp = path + ".tmp-" + std::to_string(getpid());
  std::FILE* f = std::fopen(tmp.c_str(), "wbx");
  if (!f) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  Sink sink{f};
  errno = 0;
  const int made = stbi_write_png_to_func(SinkWrite, &sink, image.width, image.height, 4, image.rgba.data(), image.width * 4);
  if (!sink.error && std::fflush(f) != 0) sink.error = errno ? errno : EIO;
  if (!sink.error && fsync(fileno(f)) != 0) sink.error = errno;
  if (std::fclose(f) != 0 && !sink.error) sink.error = errno ? errno : EIO;
  if (!made || sink.error || std::rename(tmp.c_str(), path.c_str()) != 0) {
    const int e = sink.error ? sink.error : errno;
    std::remove(tmp.c_str());
    error = "cannot write " + path + ": " + (made ? std::strerror(e) : "the image could not be encoded");
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, PixelImage& image, std::string& error) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) {
    error = "cannot read " + path + ": " + stbi_failure_reason();
    return false;
  }
  image.width = w;
  image.height = h;
  image.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace engine
