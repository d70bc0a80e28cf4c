// The stand-in page set: shown by the program while the real pages are not built, and used by the
// platform tests, which open it with "check=1" to exercise the bridge and report what they saw.
const params = new URLSearchParams(location.search);
const kind = params.get('window') || 'main';
document.documentElement.dataset.window = kind;
const root = document.getElementById('root');
const bridge = window.__TOLVANE__;

function show(text) {
  if (kind === 'main') {
    root.innerHTML = '';
    const card = document.createElement('div');
    card.className = 'card';
    const title = document.createElement('h1');
    title.textContent = '禾朔桌宠';
    const body = document.createElement('p');
    body.id = 'status';
    body.textContent = text;
    card.append(title, body);
    root.append(card);
  } else if (kind === 'pet') {
    root.innerHTML = '<div class="pet"></div>';
  } else {
    root.replaceChildren(document.createElement('div'));
  }
}

async function check() {
  const report = { inShell: !!(bridge && bridge.inShell), label: bridge ? bridge.label : null, kind };
  try {
    report.privacy = await bridge.invoke('get_privacy_status', {});
  } catch (e) {
    report.privacyError = String(e);
  }
  const seen = [];
  const unlisten = await bridge.listen('check_event', (record) => seen.push('event:' + JSON.stringify(record.payload)));
  const reply = await bridge.invoke('emit_then_reply', { value: 7 });
  seen.push('reply:' + JSON.stringify(reply));
  unlisten();
  report.order = seen;
  try {
    await bridge.invoke('fail_with', { text: '金额保护暂不可用。' });
    report.error = 'resolved';
  } catch (e) {
    report.error = { type: typeof e, text: e };
  }
  try {
    await bridge.invoke('no_such_command');
  } catch (e) {
    report.unknown = e;
  }
  await bridge.invoke('test_report', report);
  // Leaving the embedded pages must be refused: the page stays and can still report.
  location.href = 'https://example.invalid/';
  setTimeout(() => bridge.invoke('test_report', { still: location.href }), 700);
}

// With "check=held": the events sent before the page listened, as they arrive once it listens.
async function checkHeld() {
  const seen = [];
  let arrived;
  const first = new Promise((done) => (arrived = done));
  await bridge.listen('held_event', (record) => {
    seen.push(record.payload);
    arrived();
  });
  await first;
  // A round trip, so that a second delivery of the same event would have arrived by now.
  await bridge.invoke('get_privacy_status', {});
  await bridge.invoke('test_report', { held: seen });
}

// With "check=texts": the payloads of the text_event events, in the order they arrive, until "end".
async function checkTexts() {
  const seen = [];
  let ended;
  const end = new Promise((done) => (ended = done));
  await bridge.listen('text_event', (record) => {
    if (record.payload === 'end') ended();
    else seen.push(record.payload);
  });
  await bridge.invoke('test_report', { listening: true });
  await end;
  await bridge.invoke('test_report', { texts: seen });
}

if (!bridge) {
  show('这是浏览器预览。请从桌面应用打开，以使用本地数据与桌宠窗口。');
} else if (params.get('check') === '1') {
  show('');
  check();
} else if (params.get('check') === 'held') {
  show('');
  checkHeld();
} else if (params.get('check') === 'texts') {
  show('');
  checkTexts();
} else if (kind === 'main') {
  show('正在连接本地数据…');
  bridge.invoke('get_privacy_status', {}).then(
    (status) => show('界面正在建设中。本地数据已连接' + (status && status.configured ? '，金额保护已设置。' : '。')),
    (error) => show('无法读取本地数据：' + String(error)),
  );
} else {
  show('');
}
