#pragma once
// The localisation table, a configuration asset that is also the localisation service.
// Its contents come from a CSV sheet: a header of "key" and language names, then one row
// per text key. The import runs at design time (swayshot-tools update-localization); at run
// time the game only reads the table.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Reflection.h"
#include "framework/localization/ILocalizationManager.h"
#include "framework/localization/LangSet.h"
#include "framework/localization/LanguageId.h"

namespace engine {
class HttpClient;
struct HttpResponse;
namespace di {
class Container;
}
}  // namespace engine

namespace Tavrin::Services::Localization {

class LocalizationManagerSO : public ILocalizationManager {
 public:
  static constexpr const char* kFetchFailed = "Couldn't fetch localization.";
  static constexpr const char* kCorrupt = "Localization file is corrupt.";
  static constexpr const char* kImported = "Successfully imported {0} languages and {1} keys.";
  static constexpr const char* kNoKey = "NO KEY FOUND: ";
  static constexpr const char* kNoLanguage = "LNG`S NOT FOUND ";

  LocalizationManagerSO();
  LocalizationManagerSO(const LocalizationManagerSO&) = delete;
  LocalizationManagerSO& operator=(const LocalizationManagerSO&) = delete;

  std::string sheetUrl;
  std::vector<std::string> keys;
  std::vector<LangSet> langSets;

  // --- the service ------------------------------------------------------------------
  engine::Event<>& LanguageChanged() override { return _languageChanged; }
  std::string Get(const std::string& key) const override;
  bool HasKey(const std::string& key) const override;
  std::string Get(const std::string& key, const FormatArgs* formatArgs) const override;
  // Sets the language and raises LanguageChanged, also when it did not change.
  void SetLanguage(LanguageId language) override;
  LanguageId Language() const { return _language; }

  // Binds ILocalizationManager to this asset; the asset must outlive the container.
  void InstallBindings(engine::di::Container& container);

  // --- the import ---------------------------------------------------------------------
  // Downloads sheetUrl (a URL, a file:// address or a local path) and imports it when the
  // download completes on the main loop. `done`, when given, learns whether the table changed.
  void UpdateLocalization(engine::HttpClient& http, std::function<void(bool imported)> done = {});
  // Imports a finished download. A failed download, a sheet without a header, an HTML page,
  // a header cell naming no language before a language column (which would shift every later
  // language onto the wrong texts), a header naming no language, a sheet with no rows of
  // texts or a row with too few cells leaves the table as it was and logs why, naming the
  // column or the reason; gives whether the table changed.
  bool OnLocalizationReceived(const engine::HttpResponse& operation);

  static void Describe(engine::TypeBuilder<LocalizationManagerSO>& t) {
    t.Field("sheetUrl", &LocalizationManagerSO::sheetUrl)
        .Field("keys", &LocalizationManagerSO::keys)
        .Field("langSets", &LocalizationManagerSO::langSets);
  }

 private:
  LanguageId _language = LanguageId::English;  // never stored: English whenever loaded
  engine::Event<> _languageChanged;
  std::shared_ptr<int> _life;  // lets a late download completion see that the asset is gone
};

// Registers the asset ("LocalizationManagerSO", menu "Tavrin/Localization SO") and the
// Localizable component with the type registry.
void RegisterLocalizationTypes();

}  // namespace Tavrin::Services::Localization
