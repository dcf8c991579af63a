// The test pages' side of the bridge, written from docs/bridge.md: calls, events, and a
// record of what the page saw for the tests to read.
window.__events = [];
window.__violations = [];
window.__clicks = [];
document.addEventListener('securitypolicyviolation', (e) => {
  window.__violations.push({ directive: e.effectiveDirective || e.violatedDirective, uri: e.blockedURI });
});
window.__orlu_bridge__ = {
  dispatch(name, payload) {
    window.__events.push({ name, payload });
  },
};
window.post = (message) => window.webkit.messageHandlers.orlu.postMessage(message);
window.invoke = async (cmd, args = {}) => {
  const reply = await window.post({ kind: 'invoke', cmd, args });
  if (!reply.ok) throw reply.error;
  return reply.value;
};
window.shellCall = async (cmd, args = {}) => {
  const reply = await window.post({ kind: 'shell', cmd, args });
  if (!reply.ok) throw reply.error;
  return reply.value;
};
window.eventsNamed = (name) => window.__events.filter((e) => e.name === name);
document.addEventListener('mousedown', (e) => {
  window.__clicks.push({ x: e.screenX, y: e.screenY, target: e.target.id || e.target.tagName });
});
