// The kit script: publishes the kit's one global object, which the look and the page extend.
window.QUV = {};
