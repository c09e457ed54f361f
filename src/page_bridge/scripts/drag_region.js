// A primary mouse-down inside an element marked data-orvane-drag-region moves the window
// (double click: toggles maximize). Injected as a function body.
"use strict";

const dragAttribute = "data-orvane-drag-region";

// Controls the user clicks on; one of these without the mark keeps its own mouse-downs.
const clickable =
  "a[href], button, input, select, textarea, label, summary, option, " +
  "[contenteditable=''], [contenteditable='true'], [role='button'], [role='link']";

function inDragRegion(target) {
  for (let element = target; element instanceof Element; element = element.parentElement) {
    if (element.hasAttribute(dragAttribute)) return true;
    if (element.matches(clickable)) return false;
  }
  return false;
}

document.addEventListener("mousedown", (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
  if (!inDragRegion(event.target)) return;

  event.preventDefault();
  event.stopImmediatePropagation();
  const cmd =
    event.detail === 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging";
  window.__ORVANE_INTERNALS__.invoke(cmd);
});
