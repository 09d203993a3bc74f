/*
 * Refills the byte buffer behind the inline reading methods from a stream, one block at a time. A
 * file that won't open leaves the stream pointer null, which Fill treats as the end.
 */
#include "framework/localization/TextReader.h"

#include <cstring>

namespace Tavrin::Services::Localization::Utils {

// A block size of 0 becomes 1, since a zero-byte read would look like the end.
StreamReader::StreamReader(std::istream& in, std::size_t blockSize) : _in(&in), _blockSize(blockSize ? blockSize : 1) {}

StreamReader::StreamReader(const std::string& path, std::size_t blockSize) : _blockSize(blockSize ? blockSize : 1) {
  _file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (_file->is_open())
    _in = _file.get();
  else
    _file.reset();
}

bool StreamReader::Fill() {
  if (!_in || !*_in) return false;
  const std::size_t kept = Available();
  // Unread bytes move to the front so lookahead never spans two blocks.
  if (_buffer.size() < kept + _blockSize) {
    std::vector<char> bigger(kept + _blockSize);
    if (kept) std::memcpy(bigger.data(), _pos, kept);
    _buffer.swap(bigger);
  } else if (kept) {
    std::memmove(_buffer.data(), _pos, kept);
  }
  _in->read(_buffer.data() + kept, static_cast<std::streamsize>(_blockSize));
  const auto got = static_cast<std::size_t>(_in->gcount());
  // The bytes have moved, so pointers taken earlier from Data() are stale.
  _pos = _buffer.data();
  _end = _pos + kept + got;
  return got > 0;
}

}  // namespace Tavrin::Services::Localization::Utils
