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
} // namespace fixtures
