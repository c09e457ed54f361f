// Links meant for a new window (target "_blank", Ctrl or Shift) go to the opener command instead
// of the web view. Injected as a function body.
"use strict";

const openableProtocols = new Set(["http:", "https:", "mailto:", "tel:"]);

// SVG anchors reflect href and target as animated strings.
function text(value) {
  return typeof value === "string" ? value : value && value.baseVal;
}

function anchorOf(event) {
  return event
    .composedPath()
    .find((node) => typeof node.nodeName === "string" && node.nodeName.toUpperCase() === "A");
}

window.addEventListener("click", (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;

  const anchor = anchorOf(event);
  const href = anchor && text(anchor.href);
  if (!href) return;
  if (text(anchor.target) !== "_blank" && !event.ctrlKey && !event.shiftKey) return;

  let url;
  try {
    url = new URL(href, document.baseURI);
  } catch {
    return;
  }
  if (!openableProtocols.has(url.protocol)) return;

  event.preventDefault();
  // Deliberately neither awaited nor caught: a refusal shows up in the page's console.
  window.__ORVANE_INTERNALS__.invoke("plugin:opener|open_url", { url: url.href });
});
