// The page around ORVANE's WebAssembly program: the canvas it shows on, the keyboard
// turned into DOS key bytes, the tone, the program's folder in the browser's storage
// (IndexedDB) with its files listed for download, screenshots, printing and the
// language choice. The program reaches this page only through Module.orvanePage.
'use strict';

const FOLDER = '/orvane';  // the program's current directory
const WIDTH = 640, HEIGHT = 480;

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const image = context.createImageData(WIDTH, HEIGHT);
const statusLine = document.getElementById('status');
const params = new URLSearchParams(location.search);
const language = params.get('lang') === 'pt' ? 'pt' : 'en';

// ---- Keys ----------------------------------------------------------------------------
// The one place where browser key events become DOS key bytes, as on the desktop:
// letters, digits and other characters as typed; Enter 13, Esc 27, Backspace 8, Tab 9;
// function keys and the cursor block as 0 and the PC scan code; Alt and Ctrl
// combinations with the PC's codes. Queued as (kind << 24) | value: kind 0 a key byte,
// 1 an extended key's scan code, 2 a typed character's code point (the program turns it
// into its code page 437 byte).

const BYTE = 0, EXTENDED = 1, CHARACTER = 2;
const MOVES = {  // key: [plain, Ctrl, Alt] scan codes
  Home: [71, 119, 151], ArrowUp: [72, 141, 152], PageUp: [73, 132, 153],
  ArrowLeft: [75, 115, 155], ArrowRight: [77, 116, 157], End: [79, 117, 159],
  ArrowDown: [80, 145, 160], PageDown: [81, 118, 161], Insert: [82, 146, 162], Delete: [83, 147, 163],
};
const LETTER_ROWS = [['qwertyuiop', 16], ['asdfghjkl', 30], ['zxcvbnm', 44]];

function letterScanCode(letter) {
  for (const [row, first] of LETTER_ROWS) {
    const i = row.indexOf(letter);
    if (i >= 0) return first + i;
  }
  return 0;
}

// The letter a-z of a key event: the layout's letter, else the key's place on a US
// keyboard (Alt on a Mac types other characters).
function eventLetter(event) {
  const key = event.key.length === 1 ? event.key.toLowerCase() : '';
  if (key >= 'a' && key <= 'z') return key;
  const m = /^Key([A-Z])$/.exec(event.code);
  return m ? m[1].toLowerCase() : '';
}

function translateKey(event) {
  const altGraph = event.getModifierState && event.getModifierState('AltGraph');
  const alt = event.altKey && !altGraph, ctrl = event.ctrlKey && !altGraph, shift = event.shiftKey;
  const key = event.key;

  const f = /^F([1-9]|1[0-2])$/.exec(key);
  if (f) {
    const n = Number(f[1]) - 1;
    if (n < 10) return [EXTENDED, alt ? 104 + n : ctrl ? 94 + n : shift ? 84 + n : 59 + n];
    const i = n - 10;
    return [EXTENDED, alt ? 139 + i : ctrl ? 137 + i : shift ? 135 + i : 133 + i];
  }
  if (MOVES[key]) return [EXTENDED, MOVES[key][alt ? 2 : ctrl ? 1 : 0]];
  switch (key) {
    case 'Enter': return [BYTE, 13];
    case 'Escape': return [BYTE, 27];
    case 'Backspace': return [BYTE, 8];
    case 'Tab': return shift ? [EXTENDED, 15] : [BYTE, 9];
  }
  if (alt) {
    const letter = eventLetter(event);
    if (letter) return [EXTENDED, letterScanCode(letter)];
    const digit = /^Digit([0-9])$/.exec(event.code);
    if (digit) return [EXTENDED, digit[1] === '0' ? 129 : 119 + Number(digit[1])];
    if (event.code === 'Minus') return [EXTENDED, 130];
    if (event.code === 'Equal') return [EXTENDED, 131];
    return null;
  }
  if (ctrl) {
    const letter = eventLetter(event);
    return letter ? [BYTE, letter.charCodeAt(0) - 96] : null;
  }
  // Printable ASCII, and the Latin-1 letters as a DOS keyboard gives them.
  const characters = [...key];
  const c = characters.length === 1 ? key.codePointAt(0) : 0;
  if ((c >= 32 && c < 127) || (c >= 0xA0 && c <= 0xFF)) return [CHARACTER, c];
  return null;
}

// ---- Sound ---------------------------------------------------------------------------
// A square wave at the program's frequency. Browsers start audio only after a user's
// key or click: the context is made (or resumed) then.

let audio = null;  // {context, oscillator, gain}
let toneHz = 0;
const TONE_GAIN = 0.15;

function makeToneGraph(audioContext) {
  const oscillator = audioContext.createOscillator();
  oscillator.type = 'square';
  const gain = audioContext.createGain();
  gain.gain.value = 0;
  oscillator.connect(gain).connect(audioContext.destination);
  oscillator.start();
  return { context: audioContext, oscillator, gain };
}

function applyTone() {
  if (!audio) return;
  const now = audio.context.currentTime;
  // Frequencies the output cannot carry would only alias; they are inaudible anyway.
  const audible = toneHz > 0 && toneHz < audio.context.sampleRate / 2;
  if (audible) audio.oscillator.frequency.setValueAtTime(toneHz, now);
  audio.gain.gain.setValueAtTime(audible ? TONE_GAIN : 0, now);
}

function startAudio() {
  try {
    if (!audio) {
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextClass) return;
      audio = makeToneGraph(new AudioContextClass());
      applyTone();
    }
    if (audio.context.state === 'suspended') audio.context.resume();
  } catch (e) {
    console.warn('ORVANE: no sound:', e);
  }
}

// ---- The program's side ----------------------------------------------------------------

const keys = [];
let keyWaiter = null;
// A calculation gives the browser a turn every 16 ms of its own time; when no frame has
// been painted for this long, the turn lasts until the next frame: the screen is never
// more than about 25 + 16 ms old.
const FRAME_WAIT_AFTER_MS = 25;
const yieldChannel = new MessageChannel();
const yieldResolvers = [];
yieldChannel.port1.onmessage = () => yieldResolvers.shift()();
let lastFrameMs = performance.now();
function countFrames() {
  const now = performance.now();
  if (!page.waiting) page.longestFrameGapMs = Math.max(page.longestFrameGapMs, now - lastFrameMs);
  lastFrameMs = now;
  requestAnimationFrame(countFrames);
}

function queueKey(kind, value) {
  keys.push((kind << 24) | value);
  if (keyWaiter) {
    const resolve = keyWaiter;
    keyWaiter = null;
    page.waiting = false;
    resolve();
  }
}

const page = {
  waiting: false,      // the program waits for a key
  toneLog: [],         // [ms since the page opened, Hz] for every change of the tone
  delayMs: 0,          // time the program spent in its own delays
  keysTaken: 0,
  ended: false,
  // How long the program worked after it took its last key until it waited for the
  // next one, its own delays (beeps) left out; the longest time between two painted
  // frames while it was not waiting.
  keyTakenMs: 0,
  delaySinceKeyMs: 0,
  lastRunMs: 0,
  longestFrameGapMs: 0,

  show(rgba) {
    image.data.set(rgba);
    context.putImageData(image, 0, 0);
  },
  nextKey() {
    if (!keys.length) return -1;
    ++page.keysTaken;
    page.keyTakenMs = performance.now();
    page.delaySinceKeyMs = 0;
    return keys.shift();
  },
  waitForKey() {
    if (keys.length) return Promise.resolve();
    page.lastRunMs = performance.now() - page.keyTakenMs - page.delaySinceKeyMs;
    page.waiting = true;
    return new Promise(resolve => { keyWaiter = resolve; });
  },
  sleep(milliseconds) {
    page.delayMs += milliseconds;
    page.delaySinceKeyMs += milliseconds;
    return new Promise(resolve => setTimeout(resolve, milliseconds));
  },
  // A message comes back as the next task, after the browser's input events; when no
  // frame has been painted for a while the wait is for the next frame.
  yieldToBrowser() {
    if (!document.hidden && performance.now() - lastFrameMs > FRAME_WAIT_AFTER_MS)
      return new Promise(resolve => requestAnimationFrame(() => resolve()));
    return new Promise(resolve => {
      yieldResolvers.push(resolve);
      yieldChannel.port2.postMessage(0);
    });
  },
  tone(hz) {
    if (hz === toneHz) return;
    toneHz = hz;
    page.toneLog.push([performance.now(), hz]);
    applyTone();
  },
  fileClosed(name) {
    // Ask once that the browser keep the files even when it runs short of space.
    if (!page.persistenceAsked && navigator.storage && navigator.storage.persist) {
      page.persistenceAsked = true;
      navigator.storage.persist().catch(() => {});
    }
    saveStorage();
    listFiles(name);
  },
  printed(name) {
    openPrintDialog(name);
  },
  finished() {
    showEnded();
  },
};

requestAnimationFrame(countFrames);

// ---- Files -----------------------------------------------------------------------------

let saving = false, saveAgain = false;
function saveStorage() {
  if (saving) {
    saveAgain = true;
    return;
  }
  saving = true;
  FS.syncfs(false, error => {
    saving = false;
    if (error) console.warn('ORVANE: the files could not be saved in the browser:', error);
    if (saveAgain) {
      saveAgain = false;
      saveStorage();
    }
  });
}

function fileNames() {
  return FS.readdir(FOLDER).filter(name => name !== '.' && name !== '..' &&
                                           FS.isFile(FS.stat(FOLDER + '/' + name).mode)).sort(naturalOrder);
}

function naturalOrder(a, b) {
  return a.localeCompare(b, undefined, { numeric: true });
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function fileBlob(name) {
  const type = name.endsWith('.png') ? 'image/png' : 'application/octet-stream';
  return new Blob([FS.readFile(FOLDER + '/' + name)], { type });
}

function listFiles(fresh) {
  const list = document.getElementById('files');
  list.textContent = '';
  const names = fileNames();
  for (const name of names) {
    const item = document.createElement('li');
    if (name === fresh) item.className = 'fresh';
    const link = document.createElement('a');
    link.href = '#';
    link.textContent = name;
    link.title = 'Download ' + name;
    link.addEventListener('click', event => {
      event.preventDefault();
      download(fileBlob(name), name);
    });
    const size = document.createElement('span');
    size.className = 'size';
    size.textContent = FS.stat(FOLDER + '/' + name).size + ' B';
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Delete';
    remove.title = 'Delete ' + name + ' from this browser';
    remove.addEventListener('click', () => {
      FS.unlink(FOLDER + '/' + name);
      saveStorage();
      listFiles();
      canvas.focus();
    });
    item.append(link, size, remove);
    list.appendChild(item);
  }
  document.getElementById('no-files').hidden = names.length > 0;
}

// ---- Screenshots and printing -------------------------------------------------------------

function saveScreenshot() {
  const next = Number(localStorage.getItem('orvane-screen-next') || '1');
  localStorage.setItem('orvane-screen-next', String(next + 1));
  canvas.toBlob(blob => download(blob, 'orvane-screen-' + String(next).padStart(3, '0') + '.png'), 'image/png');
}

// The printed page as the printer makes it: the screen with every non-black pixel black
// on white paper.
function printPicture() {
  const paper = document.createElement('canvas');
  paper.width = WIDTH;
  paper.height = HEIGHT;
  const paperContext = paper.getContext('2d');
  const pixels = context.getImageData(0, 0, WIDTH, HEIGHT);
  const d = pixels.data;
  for (let i = 0; i < d.length; i += 4) {
    const ink = d[i] || d[i + 1] || d[i + 2] ? 0 : 255;
    d[i] = d[i + 1] = d[i + 2] = ink;
    d[i + 3] = 255;
  }
  paperContext.putImageData(pixels, 0, 0);
  return paper.toDataURL('image/png');
}

function openPrintDialog(jobName) {
  const picture = document.getElementById('print-page');
  picture.src = printPicture();
  statusLine.textContent = 'Printed: the PCL job is ' + jobName + ' (in Files).';
  page.printDialogs = (page.printDialogs || 0) + 1;
  // After the program's key handling has returned; print() blocks while its dialog is open.
  picture.decode().catch(() => {}).then(() => setTimeout(() => window.print(), 0));
}

// ---- Screen size, focus and keys --------------------------------------------------------

function fitScreen() {
  const side = document.getElementById('side').offsetWidth || 250;
  const scale = Math.max(1, Math.floor(Math.min((window.innerWidth - side - 24) / WIDTH,
                                                (window.innerHeight - 16) / HEIGHT)));
  canvas.style.width = WIDTH * scale + 'px';
  canvas.style.height = HEIGHT * scale + 'px';
}
window.addEventListener('resize', fitScreen);
fitScreen();

let lastScreenshotMs = 0;
function printScreenKey(event) {
  if (event.key !== 'PrintScreen') return false;
  event.preventDefault();
  // Some systems send only the key-up of PrtSc, others both.
  if (performance.now() - lastScreenshotMs > 500) {
    lastScreenshotMs = performance.now();
    saveScreenshot();
  }
  return true;
}

canvas.addEventListener('keydown', event => {
  startAudio();
  if (page.ended) {
    location.reload();
    return;
  }
  if (printScreenKey(event)) return;
  if (event.isComposing) return;
  const translated = translateKey(event);
  if (!translated) {
    if (/^F\d+$/.test(event.key)) event.preventDefault();
    return;
  }
  event.preventDefault();
  queueKey(translated[0], translated[1]);
});
canvas.addEventListener('keyup', printScreenKey);
canvas.addEventListener('mousedown', () => {
  startAudio();
  if (page.ended) location.reload();
});
document.addEventListener('click', event => {
  if (!event.target.closest('#side')) canvas.focus();
});
document.getElementById('screenshot').addEventListener('click', () => {
  saveScreenshot();
  canvas.focus();
});

const languageChoice = document.getElementById('language');
languageChoice.value = language;
languageChoice.addEventListener('change', () => {
  const url = new URL(location.href);
  if (languageChoice.value === 'pt') url.searchParams.set('lang', 'pt');
  else url.searchParams.delete('lang');
  location.href = url.href;
});

// ---- Start --------------------------------------------------------------------------------

var Module = {
  arguments: language === 'pt' ? ['p'] : [],
  orvanePage: page,
  print: text => console.log(text),
  printErr: text => console.warn(text),
  preRun: [() => {
    FS.mkdir(FOLDER);
    FS.mount(IDBFS, {}, FOLDER);
    addRunDependency('orvane-files');
    FS.syncfs(true, error => {
      if (error) console.warn('ORVANE: the saved files could not be read:', error);
      FS.chdir(FOLDER);
      listFiles();
      removeRunDependency('orvane-files');
    });
  }],
  onRuntimeInitialized: () => {
    statusLine.textContent = 'Click the screen, then use the keyboard.';
    canvas.focus();
  },
  onExit: showEnded,
};

// The program has ended: a key or a click starts it again.
function showEnded() {
  page.ended = true;
  document.getElementById('ended').hidden = false;
  statusLine.textContent = 'ORVANE has ended.';
}

if ('serviceWorker' in navigator && location.protocol !== 'file:')
  navigator.serviceWorker.register('sw.js').catch(error => console.warn('ORVANE: works online only:', error));
