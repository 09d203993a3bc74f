// Renders the page's icons (web/icons/) from the game's own picture of a duel (the one the picture tests
// write, build/screenshots/duel-1080x1920.png after `make test`): the laser across to the
// gunman, cut square and scaled down in Chromium. The PNGs are committed; run this again after
// the duel's look changes:
//   node tests/web/make-icons.mjs [duel-1080x1920.png]
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, ROOT } from './lib.mjs';

const icons = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'web', 'icons');
const source = process.argv[2] || join(ROOT, 'build', 'screenshots', 'duel-1080x1920.png');

// Squares of the 1080x1920 picture: the gunman at the laser's end with the street lamp, and a
// wider one for the maskable icon, whose outer fifth a launcher may cut away.
const TIGHT = { x: 580, y: 1000, side: 500 };
const WIDE = { x: 455, y: 938, side: 625 };
const ICONS = [
  { file: 'icon-192.png', size: 192, crop: TIGHT },
  { file: 'icon-512.png', size: 512, crop: TIGHT },
  { file: 'icon-maskable-512.png', size: 512, crop: WIDE },
];

const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  const png = 'data:image/png;base64,' + readFileSync(source).toString('base64');
  for (const icon of ICONS) {
    const url = await page.evaluate(async ({ png, icon }) => {
      const img = new Image();
      img.src = png;
      await img.decode();
      if (img.naturalWidth !== 1080 || img.naturalHeight !== 1920)
        throw new Error(`expected a 1080x1920 picture, got ${img.naturalWidth}x${img.naturalHeight}`);
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = icon.size;
      const g = canvas.getContext('2d');
      g.imageSmoothingEnabled = true;
      g.imageSmoothingQuality = 'high';
      const c = icon.crop;
      g.drawImage(img, c.x, c.y, c.side, c.side, 0, 0, icon.size, icon.size);
      return canvas.toDataURL('image/png');
    }, { png, icon });
    writeFileSync(join(icons, icon.file), Buffer.from(url.split(',')[1], 'base64'));
    console.log(`${icon.file}: ${icon.size}x${icon.size} from ${source}`);
  }
} finally {
  await browser.close();
}
