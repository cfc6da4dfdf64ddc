// The page around ORVANE's WebAssembly program: the canvas it shows on, the keyboard
// turned into DOS key bytes, the tone, the program's folder in the browser's storage
// (IndexedDB) with its files listed for download, screenshots, printing, the
// language choice and the page's own texts in both languages, the focus, the loading
// progress and a mirror of the text screens for screen readers. The program reaches
// this page only through Module.orvanePage.
'use strict';

const FOLDER = '/orvane';  // the program's current directory
const WIDTH = 640, HEIGHT = 480;

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const image = context.createImageData(WIDTH, HEIGHT);
const statusLine = document.getElementById('status');
const params = new URLSearchParams(location.search);
const language = params.get('lang') === 'pt' ? 'pt' : 'en';

// ---- The page's own texts ------------------------------------------------------------
// Every text of the page around the screen, in both of the program's languages; an
// element with data-text (or data-label, for its aria-label) names its entry.

const TEXTS = {
  en: {
    title: 'ORVANE',
    screenLabel: 'ORVANE screen: click here, then use the keyboard',
    keysAway: 'Click the screen to type into ORVANE.',
    loading: 'Loading…',
    ready: 'Click the screen, then use the keyboard.',
    ended: 'ORVANE has ended. Press a key or click to start it again.',
    endedStatus: 'ORVANE has ended.',
    language: 'Language',
    languageQuestion: 'Start ORVANE again in the other language? The picture and any open file are lost.',
    yes: 'Start again',
    no: 'Keep on',
    screenshot: 'Save screen as PNG',
    files: 'Files',
    filesHint: 'Data files, the manual and print jobs the program writes stay in this browser.',
    downloadOnly: 'This browser keeps no files for a page opened from disk: download each file you want to keep before you close the page.',
    noFiles: 'No files yet.',
    download: 'Download',
    delete: 'Delete',
    deleteFromBrowser: name => 'Delete ' + name + ' from this browser',
    printed: name => 'Printed: the PCL job is ' + name + ' (in Files).',
    bytes: 'B',
    keysButton: 'Keys',
    fullScreen: 'Full screen',
    showKeys: 'Show the on-screen keys',
    hideKeys: 'Hide the on-screen keys',
    keysBar: 'Keys',
    digitsBar: 'Digits',
    numberField: 'Number being typed',
  },
  pt: {
    title: 'ORVANE',
    screenLabel: 'Ecrã do ORVANE: clique aqui e use o teclado',
    keysAway: 'Clique no ecrã para escrever no ORVANE.',
    loading: 'A carregar…',
    ready: 'Clique no ecrã e use o teclado.',
    ended: 'O ORVANE terminou. Prima uma tecla ou clique para o recomeçar.',
    endedStatus: 'O ORVANE terminou.',
    language: 'Língua',
    languageQuestion: 'Recomeçar o ORVANE na outra língua? A imagem e qualquer ficheiro aberto perdem-se.',
    yes: 'Recomeçar',
    no: 'Continuar',
    screenshot: 'Guardar o ecrã em PNG',
    files: 'Ficheiros',
    filesHint: 'Os ficheiros de dados, o manual e as impressões que o programa escreve ficam neste navegador.',
    downloadOnly: 'Este navegador não guarda ficheiros de uma página aberta do disco: descarregue cada ficheiro que quiser guardar antes de fechar a página.',
    noFiles: 'Ainda não há ficheiros.',
    download: 'Descarregar',
    delete: 'Apagar',
    deleteFromBrowser: name => 'Apagar ' + name + ' deste navegador',
    printed: name => 'Impresso: o trabalho PCL é ' + name + ' (em Ficheiros).',
    bytes: 'B',
    keysButton: 'Teclas',
    fullScreen: 'Ecrã inteiro',
    showKeys: 'Mostrar as teclas no ecrã',
    hideKeys: 'Esconder as teclas no ecrã',
    keysBar: 'Teclas',
    digitsBar: 'Algarismos',
    numberField: 'Número a escrever',
  },
};
const text = TEXTS[language];

function applyTexts() {
  document.documentElement.lang = language;
  document.title = text.title;
  for (const element of document.querySelectorAll('[data-text]')) element.textContent = text[element.dataset.text];
  for (const element of document.querySelectorAll('[data-label]'))
    element.setAttribute('aria-label', text[element.dataset.label]);
}
applyTexts();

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
  // AltGr is Ctrl+Alt on some systems, and not every engine reports it as AltGraph: a
  // character that is neither the key's letter nor a digit was typed with AltGr.
  const altGraph = (event.getModifierState && event.getModifierState('AltGraph')) ||
                   (event.ctrlKey && event.altKey && [...event.key].length === 1 && !/^[a-z0-9]$/i.test(event.key));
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
// A calculation gives the browser a turn every 8 ms of its own time; when no frame has
// been painted for this long, the turn lasts until the next frame has been painted, so
// that frames follow each other at the display's rate or one slice of computing later.
const FRAME_WAIT_AFTER_MS = 12;
const yieldChannel = new MessageChannel();
const yieldResolvers = [];
yieldChannel.port1.onmessage = () => yieldResolvers.shift()();
let lastFrameMs = performance.now();
function countFrames() {
  const now = performance.now();
  if (!page.waiting) {
    page.longestFrameGapMs = Math.max(page.longestFrameGapMs, now - lastFrameMs);
    if (page.frameGaps && page.frameGaps.length < 100000) page.frameGaps.push(now - lastFrameMs);
  }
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
  frameGaps: null,     // every gap while not waiting, when a measurement sets it to []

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
  // frame has been painted for a while the wait is for the next frame, and the message
  // is sent from it so that the frame is painted before the program goes on.
  yieldToBrowser() {
    const message = resolve => {
      yieldResolvers.push(resolve);
      yieldChannel.port2.postMessage(0);
    };
    if (!document.hidden && performance.now() - lastFrameMs > FRAME_WAIT_AFTER_MS)
      return new Promise(resolve => requestAnimationFrame(() => message(resolve)));
    return new Promise(message);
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
  // The texts the screen now shows, for screen readers.
  screenText(lines) {
    const mirror = document.getElementById('screen-text');
    const shown = lines.replace(/[ \t]+$/gm, '').replace(/\n+$/, '');
    if (mirror.textContent !== shown) mirror.textContent = shown;
  },
  finished() {
    showEnded();
  },
};

requestAnimationFrame(countFrames);

// ---- Files -----------------------------------------------------------------------------

// Where the browser gives the page no storage (some give none to a page opened from
// disk), the files live as long as the page does and are offered for download only.
function storageUnavailable() {
  page.storage = false;
  const hint = document.getElementById('files-hint');
  hint.dataset.text = 'downloadOnly';
  hint.textContent = text.downloadOnly;
}

let saving = false, saveAgain = false;
function saveStorage() {
  if (page.storage === false) return;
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

// A file written before the program kept the owner's permissions may be unreadable in
// the browser's file system: give the owner back reading and writing.
function repairMode(path) {
  const mode = FS.stat(path).mode;
  if ((mode & 0o600) !== 0o600) FS.chmod(path, mode | 0o600);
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
    repairMode(FOLDER + '/' + name);
    const item = document.createElement('li');
    if (name === fresh) item.className = 'fresh';
    const link = document.createElement('a');
    link.href = '#';
    link.textContent = name;
    link.title = text.download + ' ' + name;
    link.setAttribute('aria-label', text.download + ' ' + name);
    link.addEventListener('click', event => {
      event.preventDefault();
      download(fileBlob(name), name);
    });
    const size = document.createElement('span');
    size.className = 'size';
    size.textContent = FS.stat(FOLDER + '/' + name).size + ' ' + text.bytes;
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = text.delete;
    remove.title = text.deleteFromBrowser(name);
    remove.setAttribute('aria-label', text.delete + ' ' + name);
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
  statusLine.textContent = text.printed(jobName);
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

function programKey(event) {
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
}

// Tab and Shift+Tab move between the screen and the page's controls (the program has no
// use for Tab). Keys typed while no control of the page has the focus (after a click on
// a heading or a hint) go to the program, and the screen takes the focus back.
function isControl(element) {
  return !!element && element !== document.body && element !== document.documentElement &&
         !!element.closest('a, button, input, select, textarea, [tabindex], [contenteditable]');
}
canvas.addEventListener('keydown', event => {
  if (event.key === 'Tab' && !event.altKey && !event.ctrlKey) return;
  programKey(event);
});
document.addEventListener('keydown', event => {
  if (event.target === canvas || isControl(event.target) || event.defaultPrevented) return;
  if (event.key === 'Tab' || !translateKey(event) && event.key !== 'PrintScreen') return;
  canvas.focus();
  programKey(event);
});
canvas.addEventListener('keyup', printScreenKey);
canvas.addEventListener('mousedown', () => {
  startAudio();
  if (page.ended) location.reload();
});
document.addEventListener('click', event => {
  if (!isControl(event.target) && !event.target.closest('label')) canvas.focus();
});
document.getElementById('screenshot').addEventListener('click', () => {
  saveScreenshot();
  canvas.focus();
});

// ---- Language ----------------------------------------------------------------------------
// Only a press of the other language's button changes it, and once the program has
// taken keys (a picture, an open file) only after the question is answered.

const languageButtons = document.querySelectorAll('#language button');
const languageQuestion = document.getElementById('language-question');
let wantedLanguage = language;

function startInLanguage(chosen) {
  const url = new URL(location.href);
  if (chosen === 'pt') url.searchParams.set('lang', 'pt');
  else url.searchParams.delete('lang');
  location.href = url.href;
}

function askLanguage(chosen) {
  if (chosen === language) return;
  if (page.keysTaken === 0 || page.ended) {
    startInLanguage(chosen);
    return;
  }
  wantedLanguage = chosen;
  languageQuestion.hidden = false;
  document.getElementById('language-no').focus();
}

for (const button of languageButtons) {
  button.setAttribute('aria-pressed', String(button.dataset.lang === language));
  button.addEventListener('click', () => askLanguage(button.dataset.lang));
}
document.getElementById('language-yes').addEventListener('click', () => startInLanguage(wantedLanguage));
document.getElementById('language-no').addEventListener('click', () => {
  languageQuestion.hidden = true;
  canvas.focus();
});
languageQuestion.addEventListener('keydown', event => {
  if (event.key !== 'Escape') return;
  event.preventDefault();
  languageQuestion.hidden = true;
  canvas.focus();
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
      if (error && location.protocol === 'file:') storageUnavailable();
      else if (error) console.warn('ORVANE: the saved files could not be read:', error);
      else page.storage = true;
      FS.chdir(FOLDER);
      listFiles();
      removeRunDependency('orvane-files');
    });
  }],
  onRuntimeInitialized: () => {
    document.getElementById('loading').hidden = true;
    statusLine.textContent = text.ready;
    canvas.focus();
  },
  onExit: showEnded,
};

// ---- Loading ------------------------------------------------------------------------------
// The program's WebAssembly is fetched with a progress bar (the server's length, else
// the size of the uncompressed file as the build knew it).

const loadProgress = document.getElementById('load-progress');
page.loadProgress = [];  // the fractions shown, for checks
function showLoadProgress(fraction) {
  loadProgress.value = fraction;
  page.loadProgress.push(fraction);
}

async function fetchWithProgress(url) {
  const response = await fetch(url, { credentials: 'same-origin' });
  if (!response.ok) throw new Error(url + ': ' + response.status);
  const total = Number(response.headers.get('Content-Length')) || 0;
  if (!response.body || !response.body.getReader || !total) return response.arrayBuffer();
  const reader = response.body.getReader();
  const chunks = [];
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    received += value.length;
    showLoadProgress(Math.min(received / total, 1));
  }
  const bytes = new Uint8Array(received);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes.buffer;
}

// The one-file page carries the program inside, as base64 text.
const embeddedProgram = document.getElementById('orvane-wasm');
if (embeddedProgram) {
  Module.instantiateWasm = (imports, receiveInstance) => {
    showLoadProgress(0);
    const binary = atob(embeddedProgram.textContent.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    WebAssembly.instantiate(bytes, imports)
      .then(result => {
        showLoadProgress(1);
        receiveInstance(result.instance, result.module);
      })
      .catch(error => {
        console.error('ORVANE: the program could not be loaded:', error);
        statusLine.textContent = String(error);
      });
    return {};
  };
} else if (location.protocol !== 'file:' && window.fetch && window.ReadableStream) {
  Module.instantiateWasm = (imports, receiveInstance) => {
    showLoadProgress(0);
    fetchWithProgress('orvane.wasm')
      .then(bytes => WebAssembly.instantiate(bytes, imports))
      .then(result => {
        showLoadProgress(1);
        receiveInstance(result.instance, result.module);
      })
      .catch(error => {
        console.error('ORVANE: the program could not be loaded:', error);
        statusLine.textContent = String(error);
      });
    return {};
  };
}

// The program has ended: a key or a click starts it again.
function showEnded() {
  page.ended = true;
  document.getElementById('ended').hidden = false;
  statusLine.textContent = text.endedStatus;
}

if ('serviceWorker' in navigator && location.protocol !== 'file:')
  navigator.serviceWorker.register('sw.js').catch(error => console.warn('ORVANE: works online only:', error));
