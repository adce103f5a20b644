// Browser checks of the import from Elgato's Stream Deck app and of the icon
// packs dialog, against the host build with APPDATA at the run's own folder:
// the dialog without and with the app's folder (written by the Elgato step's
// fixture script), "Add as deck pages" twice, "Bring over all" twice, a pack
// file imported and removed, and the packs in the button studio.
'use strict';
const { execFileSync } = require('child_process');

module.exports = async function (t) {
  const { page, check, assert, until, SHOTS, toastText, path, fs, dataDir } = t;
  const ROOT = path.resolve(__dirname, '../..');
  const D = require('../../web/deckimport.js');
  const appdata = path.dirname(dataDir);
  const elgato = path.join(appdata, 'Elgato');
  const texts = (sel) => page.$$eval(sel, (els) => els.map((e) => e.textContent));
  const toastIs = (want) => until(async () => (await toastText()) === want, 8000, 'the toast "' + want + '"');
  const openImport = async () => {
    await page.click('#dk-elgato');
    await page.waitForSelector('#dlg[open] #dlg-b h2');
  };
  const closeDlg = () => page.evaluate(() => document.getElementById('dlg').close());

  await check('Elgato import: without the app\'s folder the dialog points at icon packs', async () => {
    fs.rmSync(elgato, { recursive: true, force: true });
    await page.evaluate(() => window.Ombrel.goTab('deck'));
    await page.waitForSelector('#dk-elgato');
    await openImport();
    assert(await page.textContent('#dlg-b h2') === 'Bring over from Stream Deck', 'title');
    const p = await page.textContent('#dlg-b p');
    assert(p === 'Elgato’s Stream Deck app isn’t on this PC (or hasn’t been opened yet). You can still import .streamDeckIconPack files with “Icon packs”.', p);
    assert(await page.textContent('#dlg-b p b') === '.streamDeckIconPack', 'the bold file type');
    await page.screenshot({ path: path.join(SHOTS, 'deck-import-none.png'), fullPage: true });
    await closeDlg();
  });

  await check('Elgato import: profiles and packs as text; "Add as deck pages" adds, then updates', async () => {
    execFileSync('python3', [path.join(ROOT, 'tests/steps/elgato_fixture.py'), appdata]);
    fs.writeFileSync(path.join(elgato, 'StreamDeck/ProfilesV3/Mini.sdProfile/manifest.json'),
      JSON.stringify({ Name: '<img src=x onerror=alert(1)>Desk', Device: { Model: '20GAI' }, Pages: { Pages: ['A'] } }));
    await openImport();
    await page.waitForSelector('#dlg-b [data-prof]');
    const names = await texts('#dlg-b .di-name'), subs = await texts('#dlg-b .di-sub');
    assert(JSON.stringify(names) === JSON.stringify(['Plain', 'Stars', '<img src=x onerror=alert(1)>Desk', 'Streaming']), JSON.stringify(names));
    assert(JSON.stringify(subs) === JSON.stringify(['1 icons', '3 icons', 'Stream Deck Mini · 1 page', 'Stream Deck XL · 2 pages']), JSON.stringify(subs));
    assert(await page.textContent('#di-bring') === '📥 Bring over all 2 packs', 'the bring button');
    assert((await page.textContent('#dlg-b .di-note')).startsWith('Buttons keep their picture and title.'), 'the note');
    await page.screenshot({ path: path.join(SHOTS, 'deck-import.png'), fullPage: true });

    await page.click('#dlg-b [data-prof="1"]');
    await until(async () => (await page.textContent('#dlg-b [data-prof="1"]')) === 'Added 2 ✓', 8000, 'Added 2');
    await toastIs('Added 2 pages: 4 buttons work as before, 1 need a new action (Edit).');
    const got = await page.evaluate(() => {
      const pages = window.Ombrel.C.deck.pages;
      const mine = pages.map((p, i) => [p, i]).filter(([p]) => String(p.from).startsWith('sd:'));
      const main = mine[0][0];
      return { shown: window.QDeck.page, at: mine.map(([, i]) => i), names: mine.map(([p]) => p.name), grid: [main.cols, main.rows],
        img: main.buttons[0].img.slice(0, 22), label: main.buttons[0].look.label, act: main.buttons[0].act, go: main.buttons[3].act,
        rec: mine[1][0].buttons[31].act };
    });
    assert(JSON.stringify(got.names) === '["Main","Two"]' && got.shown === got.at[0] && got.at[1] === got.at[0] + 1, JSON.stringify(got));
    assert(JSON.stringify(got.grid) === '[8,4]' && got.img === 'data:image/png;base64,' && got.label === 'Site', JSON.stringify(got));
    assert(JSON.stringify(got.act) === '{"type":"url","value":"https://example.com"}', JSON.stringify(got.act));
    assert(JSON.stringify(got.go) === JSON.stringify({ type: 'page', value: String(got.at[1] + 1) }), 'the page key goes to page "Two": ' + JSON.stringify(got.go));
    assert(got.rec.type === '', 'a plug-in key has no action');

    await closeDlg();
    await openImport();
    await page.waitForSelector('#dlg-b [data-prof]');
    await page.click('#dlg-b [data-prof="1"]');
    await until(async () => (await page.textContent('#dlg-b [data-prof="1"]')) === 'Updated 2 ✓', 8000, 'Updated 2');
    await toastIs('Updated 2 pages: 4 buttons work as before, 1 need a new action (Edit).');
    const n = await page.evaluate(() => window.Ombrel.C.deck.pages.filter((p) => String(p.from).startsWith('sd:')).length);
    assert(n === 2, 'pages replaced, not added: ' + n);
    await page.screenshot({ path: path.join(SHOTS, 'deck-import-added.png'), fullPage: true });
  });

  await check('Elgato import: "Bring over all" copies the packs once', async () => {
    await page.click('#di-bring');
    await until(async () => (await page.textContent('#di-bring')) === 'Done ✓', 8000, 'Done');
    await toastIs('Brought over 2 packs (3 icons). They’re in the button studio under My packs.');
    await closeDlg();
    await openImport();
    await page.click('#di-bring');
    await until(async () => (await page.textContent('#di-bring')) === 'Done ✓', 8000, 'Done again');
    await toastIs('Those packs are already here.');
    await closeDlg();
  });

  await check('Icon packs: the packs brought over are in the button studio under My packs', async () => {
    await page.evaluate(() => {
      const box = document.getElementById('dk-insp');
      box.dataset.open = '1';
      window.DeckStudio.open(box, window.QDeck.page, 0, {});
    });
    await page.waitForSelector('#dk-insp [data-src="packs"]');
    await page.click('#dk-insp [data-src="packs"]');
    await until(async () => (await texts('#dk-insp .ks-pack')).length >= 2, 5000, 'the packs in the studio');
    const packs = await texts('#dk-insp .ks-pack');
    assert(packs.includes('Stars') && packs.includes('Plain'), JSON.stringify(packs));
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(SHOTS, 'deck-mypacks.png'), fullPage: true });
    await page.evaluate(() => {
      window.DeckStudio.close();
      document.getElementById('dk-insp').dataset.open = '';
    });
  });

  await check('Icon packs: a pack file imported, listed as text, and removed', async () => {
    const png = fs.readFileSync(path.join(elgato, 'StreamDeck/IconPacks/Stars.sdIconPack/icons/star.png'));
    const enc = (s) => new TextEncoder().encode(s);
    const zip = D.zipWrite([
      { name: 'x.sdIconPack/manifest.json', data: enc(JSON.stringify({ Name: '<b>Bold</b> pack' })) },
      { name: 'x.sdIconPack/icons/star.png', data: new Uint8Array(png) },
      { name: 'x.sdIconPack/previews/star.png', data: new Uint8Array(png) },
    ]);
    const file = path.join(path.dirname(dataDir), 'bold.streamDeckIconPack');
    fs.writeFileSync(file, zip);
    await page.click('#dk-packs');
    await page.waitForSelector('#dlg[open] #di-file', { state: 'attached' });
    assert(await page.textContent('#dlg-b h2') === 'Icon packs', 'title');
    await page.setInputFiles('#di-file', file);
    await toastIs('Imported 1 icons.');
    await until(async () => (await texts('#dlg-b .di-name')).includes('<b>Bold</b> pack'), 5000, 'the new pack in the list');
    assert(await page.inputValue('#di-pname') === 'My TALMERIC pack', 'the name box');
    await page.screenshot({ path: path.join(SHOTS, 'deck-packs.png'), fullPage: true });
    const names = await texts('#dlg-b .di-name');
    const i = names.indexOf('<b>Bold</b> pack');
    page.once('dialog', (d) => (d.message() === 'Remove this pack?' ? d.accept() : d.dismiss()));
    await page.click('#dlg-b [data-del="' + i + '"]');
    await until(async () => !(await texts('#dlg-b .di-name')).includes('<b>Bold</b> pack'), 5000, 'the pack gone');
    await closeDlg();
  });
};
