#pragma once
// A lazy reader of delimiter-separated text with a quote character. It never fails on
// malformed input: every input gives some sequence of records. Bytes are read as UTF-8; the
// delimiter and the qualifier are ASCII characters.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/localization/NoSerializedPair.h"
#include "framework/localization/Sequence.h"
#include "framework/localization/TextReader.h"

namespace Tavrin::Services::Localization::Utils {

using CsvRecord = std::vector<std::string>;

class CsvParser {
 public:
  template <class T>
  using HeadTail = Collections::NoSerializedPair<std::optional<T>, Sequence<T>>;

  // Records read from `reader`, which must outlive the enumeration. Nothing is read until the
  // sequence is enumerated; a second enumeration continues from where the reader stands.
  static Sequence<CsvRecord> Parse(TextReader& reader, char delimiter, char qualifier);
  // Records of `content`; the sequence keeps its own reader over the text.
  static Sequence<CsvRecord> Parse(std::string content, char delimiter, char qualifier);
  static HeadTail<CsvRecord> ParseHeadAndTail(TextReader& reader, char delimiter, char qualifier);

  // The first element (none for an empty source) and the lazy rest. The rest shares the
  // source's enumerator, so it can be enumerated once.
  template <class T>
  static HeadTail<T> HeadAndTail(const Sequence<T>& source) {
    if (source.IsNull()) throw std::invalid_argument("source");
    auto en = source.GetEnumerator();
    std::optional<T> head;
    if (en->MoveNext()) head = std::move(en->Current());
    return HeadTail<T>(std::move(head), EnumerateTail<T>(std::move(en)));
  }

  // The enumerator's remaining elements, lazily.
  template <class T>
  static Sequence<T> EnumerateTail(std::shared_ptr<Enumerator<T>> en) {
    if (!en) throw std::invalid_argument("en");
    return Sequence<T>([en] { return std::make_shared<Forward<T>>(en); });
  }

  // Reads one record into `record` (replacing its contents); false at the end of input.
  // The step the lazy sequences are made of, for callers that want to reuse their buffers.
  static bool ReadRecord(TextReader& reader, char delimiter, char qualifier, CsvRecord& record);

 private:
  template <class T>
  class Forward : public Enumerator<T> {
   public:
    explicit Forward(std::shared_ptr<Enumerator<T>> en) : _en(std::move(en)) {}
    bool MoveNext() override { return _en->MoveNext(); }
    T& Current() override { return _en->Current(); }

   private:
    std::shared_ptr<Enumerator<T>> _en;
  };
};

}  // namespace Tavrin::Services::Localization::Utils
