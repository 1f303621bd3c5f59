// The README's picture of the page: the defaults in a 1280 x 800 window of the system's
// Chromium, once the preview has drawn the wake, paused at its first frame.
// usage: node tests/web/picture.mjs PAGE-FOLDER OUTPUT.png
import { launchChromium, servePage } from './serve.mjs';

const [folder, output] = process.argv.slice(2);
const served = await servePage(folder);
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 }, colorScheme: 'light' });
  await page.goto(served.address);
  await page.locator('#cmdGenerate:not([disabled])').waitFor();
  await page.waitForFunction(() => Number(document.getElementById('frame').max) > 1);
  await page.getByRole('button', { name: 'Pause' }).click();
  await page.locator('#frame').fill('30');
  await page.locator('#frame').dispatchEvent('input');
  await page.getByLabel('Spine Divisions').focus();
  await page.screenshot({ path: output });
} finally {
  await browser.close();
  await served.close();
}
