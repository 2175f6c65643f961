#pragma once

#include "EditorWindow.h"

namespace fixtures
{
// The display's texts (the plot's labels and the axis row's ticks) that come within `gap` design
// pixels of another on the same line, measured on the text as laid out (a range over it, not its
// element's box, which for a centred tick is wider), as "a | b" pairs joined by ", "; empty when
// none, and void when the script failed.
inline juce::var displayTextsCloserThan (EditorWindow& window, double gap)
{
    return window.evaluate (R"js((() => {
  const plot = document.getElementById ("plot").getBoundingClientRect(), k = plot.width / 584;
  const texts = [...document.querySelectorAll ("#vlab > span, #vax > span")].map ((element) => {
    const range = document.createRange();
    range.selectNodeContents (element);
    const box = range.getBoundingClientRect();
    return { text: element.textContent, left: box.left / k, right: box.right / k, top: box.top / k, bottom: box.bottom / k };
  });
  const close = [];
  texts.forEach ((a, i) => texts.slice (i + 1).forEach ((b) => {
    if (a.top < b.bottom && b.top < a.bottom && a.left < b.right + )js" + juce::String (gap) + R"js( && b.left < a.right + )js"
                            + juce::String (gap) + R"js()
      close.push (a.text + " | " + b.text);
  }));
  return close.join (", ");
})())js");
}

// The colours of the view's canvas under a label's text (the box of a range over it), as "#rrggbb"
// texts in order joined by commas; void when the script failed.
inline juce::var coloursUnderLabel (EditorWindow& window, const juce::String& label)
{
    return window.evaluate (R"js((() => {
  const canvas = document.querySelector ("#vstat canvas"), plot = document.getElementById ("plot").getBoundingClientRect();
  const label = [...document.querySelectorAll ("#vlab > span")].find ((e) => e.textContent === )js" + juce::JSON::toString (label) + R"js();
  const range = document.createRange();
  range.selectNodeContents (label);
  const text = range.getBoundingClientRect(), k = canvas.width / plot.width;
  const [x0, y0] = [Math.max (0, Math.floor ((text.left - plot.left) * k)), Math.max (0, Math.floor ((text.top - plot.top) * k))];
  const [x1, y1] = [Math.ceil ((text.right - plot.left) * k), Math.ceil ((text.bottom - plot.top) * k)];
  const data = canvas.getContext ("2d").getImageData (x0, y0, x1 - x0, y1 - y0).data, seen = new Set();
  for (let i = 0; i < data.length; i += 4)
    seen.add ("#" + [0, 1, 2].map ((c) => data[i + c].toString (16).padStart (2, "0")).join (""));
  return [...seen].sort().join();
})())js");
}
} // namespace fixtures
