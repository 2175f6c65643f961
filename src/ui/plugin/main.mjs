// The plug-in's own script, run once when the page loads.
import "./patches/index.mjs";
QUV.look("morvask");

// Set once per load; tests and the page's benchmark wait for it.
performance.mark("velmo-ready");
