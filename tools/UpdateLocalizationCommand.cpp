// swayshot-tools update-localization [--url URL] [--asset PATH]: the localisation asset's
// "Update from url". Downloads the CSV sheet from the asset's sheetUrl (or URL), imports it
// and writes the asset. A file:// address or a local path works offline; a relative path in
// the asset's sheetUrl is taken inside the assets folder, one given with --url is taken
// from the working directory. A local sheet is read only when it is a regular file. A sheet
// that is refused (see OnLocalizationReceived) keeps the asset as it was and exits 1.

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "app/PathOptions.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetPaths.h"
#include "engine/assets/JsonFormat.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/HttpClient.h"
#include "framework/localization/LocalizationManagerSO.h"
#include "tools/ToolCommand.h"

namespace {

using Tavrin::Services::Localization::LocalizationManagerSO;

struct UpdateArgs {
  std::string url;
  std::string asset = "localization/Localization.json";
  std::string assets;
};

bool HasScheme(const std::string& url) { return url.find("://") != std::string::npos; }

int RunUpdate(const UpdateArgs& a) {
  Tavrin::Services::Localization::RegisterLocalizationTypes();
  engine::Log::SetConsoleEnabled(true);
  const std::filesystem::path root = a.assets.empty() ? engine::FindAssetsRoot() : std::filesystem::path(a.assets);
  const std::string assetPath = engine::NormalizeAssetPath(a.asset);

  engine::World world;
  engine::AssetDatabase db(world, root);
  auto table = db.LoadConfig<LocalizationManagerSO>(assetPath);

  std::string url = a.url.empty() ? table->sheetUrl : a.url;
  if (url.empty()) {
    std::cerr << "update-localization: " << assetPath << " has no sheetUrl; give one with --url\n";
    return 1;
  }
  if (a.url.empty() && !HasScheme(url) && std::filesystem::path(url).is_relative())
    url = engine::ResolveAssetPath(root, engine::NormalizeAssetPath(url)).string();

  // The download completes on the main loop, as it does in the game: run frames until then.
  const std::string keepUrl = table->sheetUrl;
  table->sheetUrl = url;
  std::optional<bool> imported;
  {
    engine::HttpClient http(world);
    table->UpdateLocalization(http, [&](bool ok) { imported = ok; });
    while (!imported) {
      world.Step(0.01);
      if (!imported) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  table->sheetUrl = keepUrl;
  if (!*imported) return 1;

  const std::filesystem::path file = engine::ResolveAssetPath(root, assetPath);
  engine::WriteJsonFile(file, db.WriteConfig(*table));
  std::cout << "wrote " << file.string() << "\n";
  return 0;
}

tools::ToolCommand updateLocalization{
    "update-localization", "Update the localisation table from its CSV sheet (Update from url)", [](CLI::App& cmd) {
      auto args = std::make_shared<UpdateArgs>();
      cmd.add_option("--url", args->url, "Where to read the sheet (default: the asset's sheetUrl); URL, file:// or path");
      cmd.add_option("--asset", args->asset, "The localisation asset, inside the assets folder")->capture_default_str();
      cmd.add_option("--assets", args->assets, "The assets folder (default: found as the game finds it)")
          ->check(app::ExistingFolder("an assets folder"));
      return [args] { return RunUpdate(*args); };
    }};

}  // namespace
