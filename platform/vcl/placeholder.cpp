// Removed once the GUI stand-in has sources of its own.
namespace korvane::vcl { int placeholder_unit = 0; }
