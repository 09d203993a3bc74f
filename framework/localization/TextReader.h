#pragma once
// A buffered source of bytes for the CSV parser: a string in memory, a stream or a file.
// The parser reads byte by byte with a little lookahead; subclasses only refill the buffer,
// so the per-byte path never makes a virtual call.

#include <cstddef>
#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tavrin::Services::Localization::Utils {

class TextReader {
 public:
  static constexpr int kEnd = -1;

  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  virtual ~TextReader() = default;

  int Peek() {
    if (_pos == _end && !Fill()) return kEnd;
    return static_cast<unsigned char>(*_pos);
  }
  int Read() {
    if (_pos == _end && !Fill()) return kEnd;
    return static_cast<unsigned char>(*_pos++);
  }
  // Buffers at least n bytes when the source still has them; gives how many are buffered.
  std::size_t Ensure(std::size_t n) {
    while (Available() < n && Fill()) {
    }
    return Available();
  }
  const char* Data() const { return _pos; }
  std::size_t Available() const { return static_cast<std::size_t>(_end - _pos); }
  void Advance(std::size_t n) { _pos += n; }

 protected:
  // Keeps the unread bytes and appends more; false when nothing more came.
  virtual bool Fill() = 0;

  const char* _pos = nullptr;
  const char* _end = nullptr;
};

// Reads a text held in memory; the text is copied (or moved) in.
class StringReader : public TextReader {
 public:
  explicit StringReader(std::string text) : _text(std::move(text)) {
    _pos = _text.data();
    _end = _pos + _text.size();
  }

 protected:
  bool Fill() override { return false; }

 private:
  std::string _text;
};

// Reads from a stream (a file, a socket body) in blocks.
class StreamReader : public TextReader {
 public:
  explicit StreamReader(std::istream& in, std::size_t blockSize = 64 * 1024);
  // Opens a file; a file that cannot be opened reads as empty (check IsOpen()).
  explicit StreamReader(const std::string& path, std::size_t blockSize = 64 * 1024);
  bool IsOpen() const { return _in != nullptr; }

 protected:
  bool Fill() override;

 private:
  std::unique_ptr<std::ifstream> _file;
  std::istream* _in = nullptr;
  std::vector<char> _buffer;
  std::size_t _blockSize;
};

}  // namespace Tavrin::Services::Localization::Utils
