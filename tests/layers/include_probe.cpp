// One include, compiled as if it were a source of one layer: the layer tests
// name the header in PROBE_HEADER and expect it to build only where the
// layer may include it.
#include PROBE_HEADER
