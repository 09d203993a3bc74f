// Web Audio starts suspended until the player touches the page, and a phone's browser counts
// only some events as that touch: a touchend or a click, not the touchstart SDL listens for. The
// first of those (on the consent's I AGREE, in practice) resumes SDL's audio context; the
// listeners stay until the context runs, since SDL may open it after the first tap.
(function () {
  if (typeof document === 'undefined') return;
  var events = ['touchend', 'click', 'keydown'];
  function unlock() {
    var sdl = Module['SDL2'];
    var context = sdl && sdl.audioContext;
    if (!context) return;
    if (context.state === 'suspended') context.resume();
    if (context.state === 'running') events.forEach(function (e) { document.removeEventListener(e, unlock, true); });
  }
  events.forEach(function (e) { document.addEventListener(e, unlock, true); });
})();
