// Before main(): the saved-data folder /save is IndexedDB's (IDBFS) and its files are read
// from there, so the game starts with the progress of the last visit. main() waits for this.
Module['preRun'] = [].concat(Module['preRun'] || [], [function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('swayshot-saves');
  FS.syncfs(true, function (err) {
    if (err) console.warn('saved data: IndexedDB could not be read (' + err + '); progress will not last beyond this page');
    removeRunDependency('swayshot-saves');
  });
}]);
