#pragma once

namespace fixtures
{
// Page script that gives the window its dotted ground and its panels and buttons their checker
// shadows, as the page's start script does; it leaves alone whatever already has them, so it may
// run on a page that drew them itself. Yields 0.
inline constexpr const char* applyPageLook = R"js((() => {
  if (! document.querySelector ("body > .quv-pattern"))
    QUV.ground (document.body);
  const unshadowed = (selector) => [...document.querySelectorAll (selector)].filter ((e) => ! e.querySelector (":scope > .quv-shadow"));
  for (const panel of unshadowed (".pan, #aboutp")) QUV.checkerShadow (panel, { shape: "square" });
  for (const button of unshadowed (".btn")) QUV.checkerShadow (button, { shape: "rounded" });
  return 0;
})())js";
} // namespace fixtures
