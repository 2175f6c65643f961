// The plug-in's own script, run once when the page loads.
import "./patches/index.mjs";
QUV.look("morvask");
QUV.kitBar(document.getElementById("toolbar"), {
  name: document.getElementById("name-wrap"),
  action: { name: "velmo_randomize", label: "randomize" },
});

// Set once per load; tests and the page's benchmark wait for it.
performance.mark("velmo-ready");
