// The tabbed panels: each keeps its own current tab, which shows only the page of that name.
const $ = (id) => document.getElementById(id);

// The tabs each panel shows when the page loads.
export const FIRST_TABS = { "p-a": "main", "p-b": "main", "p-filter": "filter", fx: "delay" };

// Shows tab `name` of the panel and returns its page. The delay and reverb panel names the view of
// its current tab.
export function showTab(panel, name) {
  for (const tab of panel.querySelectorAll(".tab")) {
    const current = tab.dataset.tab === name;
    tab.classList.toggle("current", current);
    tab.setAttribute("aria-selected", String(current));
  }
  let shown = null;
  for (const page of panel.querySelectorAll(".page")) {
    page.hidden = page.dataset.page !== name;
    if (!page.hidden)
      shown = page;
  }
  if (panel.id === "fx")
    panel.dataset.view = name;
  return shown;
}

// Shows the first tabs; a click on a tab shows its page and then gives that page to follow(page).
export function bindTabs(follow) {
  for (const [id, first] of Object.entries(FIRST_TABS)) {
    const panel = $(id);
    showTab(panel, first);
    for (const tab of panel.querySelectorAll(".tab"))
      tab.addEventListener("click", () => follow(showTab(panel, tab.dataset.tab)));
  }
}
