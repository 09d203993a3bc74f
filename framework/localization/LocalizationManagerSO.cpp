/*
 * Answers text lookups from a table held in memory and rebuilds that table from a downloaded
 * sheet. A key's position in keys is the index of its text in each LangSet, so the two vectors
 * belong together and are replaced together. UpdateLocalization fetches the sheet and passes the
 * response to OnLocalizationReceived, which checks everything before it touches the live table.
 * Lookups depend on the current language, which SetLanguage changes before it tells the listeners.
 */
#include "framework/localization/LocalizationManagerSO.h"

#include <algorithm>
#include <optional>

#include "engine/core/Log.h"
#include "engine/di/Container.h"
#include "engine/platform/HttpClient.h"
#include "framework/localization/CsvParser.h"
#include "framework/localization/TextFormat.h"

namespace Tavrin::Services::Localization {

LocalizationManagerSO::LocalizationManagerSO() : _life(std::make_shared<int>(0)) {}

std::string LocalizationManagerSO::Get(const std::string& key) const {
  const auto k = std::find(keys.begin(), keys.end(), key);
  // A missing key or language gives a visible marker instead of failing. If a key occurs twice,
  // its first position wins.
  if (k == keys.end()) return kNoKey + key;
  const auto set = std::find_if(langSets.begin(), langSets.end(), [&](const LangSet& s) { return s.Language == _language; });
  if (set == langSets.end()) return kNoLanguage + LanguageName(_language);
  const std::string& text = set->GetString(static_cast<std::int32_t>(k - keys.begin()));
  // A text left empty in the sheet shows its key.
  return text.empty() ? key : text;
}

bool LocalizationManagerSO::HasKey(const std::string& key) const { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

std::string LocalizationManagerSO::Get(const std::string& key, const FormatArgs* formatArgs) const {
  std::string format = Get(key);
  if (!formatArgs) return format;
  // The markers for a missing key or language pass through the formatter too.
  return FormatText(format, *formatArgs);
}

void LocalizationManagerSO::SetLanguage(LanguageId language) {
  _language = language;
  // Raised after the assignment, because listeners call Get from their handlers and must find the
  // new language.
  _languageChanged.Invoke();
}

void LocalizationManagerSO::InstallBindings(engine::di::Container& container) {
  container.BindInstance<ILocalizationManager, LocalizationManagerSO>(*this);
}

void LocalizationManagerSO::UpdateLocalization(engine::HttpClient& http, std::function<void(bool)> done) {
  // A weak pointer does not keep the token alive, so it expires with the asset. The callback tests
  // it before using any member; once it has expired, done is not called.
  std::weak_ptr<int> life = _life;
  http.Get(sheetUrl, [this, life, done = std::move(done)](const engine::HttpResponse& response) {
    if (life.expired()) return;
    const bool imported = OnLocalizationReceived(response);
    if (done) done(imported);
  });
}

bool LocalizationManagerSO::OnLocalizationReceived(const engine::HttpResponse& operation) {
  if (!operation.Succeeded()) {
    engine::Log::Error(kFetchFailed);
    engine::Log::Warning("{}: {}", operation.url, operation.error);
    return false;
  }
  // A sign-in or error page served in place of the sheet.
  const auto first = operation.body.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && operation.body[first] == '<') {
    engine::Log::Error("{} The download is an HTML page, not a CSV sheet (a sign-in or error page?); the table is unchanged.",
                       kCorrupt);
    return false;
  }
  Utils::StringReader reader(operation.body);
  // The rows are read lazily from reader, so it has to stay alive until the loop below ends.
  auto headAndTail = Utils::CsvParser::ParseHeadAndTail(reader, ',', '"');
  const auto& header = headAndTail.Key();
  if (!header || std::all_of(header->begin(), header->end(), [](const std::string& c) { return c.empty(); })) {
    engine::Log::Error(kCorrupt);
    return false;
  }

  // Built aside and swapped in at the end, so a refused sheet never leaves half a table.
  std::vector<std::string> newKeys;
  std::vector<LangSet> newSets;
  // Sets take their texts by position: a cell that names no language before a language
  // column would give that language the wrong column's texts. Such a sheet is refused, as is
  // one that names no language or holds no texts; what a table lacks then is plainly a fault
  // of the sheet, not a result.
  std::optional<std::size_t> unnamed;
  // Cell 0 heads the key column, so languages start at 1.
  for (std::size_t i = 1; i < header->size(); ++i) {
    auto language = LanguageFromName((*header)[i]);
    if (!language) {
      // Only remembered here, since unnamed columns may follow the languages: "key,English,Notes"
      // imports English alone, while "key,Notes,English" is refused at English, with cell 2
      // reported.
      if (!unnamed) unnamed = i;
      continue;
    }
    if (unnamed) {
      engine::Log::Error(
          "{} Header cell {} (\"{}\") names no language, so {} and every language after it would take the "
          "texts of the column to its left; expected a language name spelled as in the language list (such "
          "as English). The table is unchanged.",
          kCorrupt, *unnamed + 1, (*header)[*unnamed], (*header)[i]);
      return false;
    }
    newSets.emplace_back(*language);
  }
  if (newSets.empty()) {
    engine::Log::Error(
        "{} The header names no language; expected language names spelled as in the language list (such "
        "as English) after the key column. The table is unchanged.",
        kCorrupt);
    return false;
  }

  std::int32_t keyIndex = 0;
  for (auto& record : headAndTail.Value()) {
    // With two languages a row needs three cells; extra cells are ignored. The first row has
    // keyIndex 0 and is reported as row 2.
    if (record.size() < newSets.size() + 1) {
      engine::Log::Error(
          "{} Row {} of the sheet (counting the header as row 1) has {} cells, but {} are needed; "
          "the table is unchanged.",
          kCorrupt, keyIndex + 2, record.size(), newSets.size() + 1);
      return false;
    }
    newKeys.push_back(record[0]);
    // Column i belongs to set i - 1. Each row has a fresh keyIndex, so AddPair cannot meet a
    // duplicate even when the key text repeats.
    for (std::size_t i = 1; i <= newSets.size(); ++i) newSets[i - 1].AddPair(keyIndex, std::move(record[i]));
    ++keyIndex;
  }
  if (newKeys.empty()) {
    engine::Log::Error("{} The sheet has a header but no rows of texts; the table is unchanged.", kCorrupt);
    return false;
  }

  // Nothing can refuse the sheet from here on. LanguageChanged is not raised, so labels already
  // filled keep their text until their next update.
  keys = std::move(newKeys);
  langSets = std::move(newSets);
  // Counted from the members, as the local vectors have been moved from.
  const FormatArgs counts{engine::Value(static_cast<std::int64_t>(langSets.size())),
                          engine::Value(static_cast<std::int64_t>(keys.size()))};
  engine::Log::Info(FormatText(kImported, counts));
  return true;
}

}  // namespace Tavrin::Services::Localization
