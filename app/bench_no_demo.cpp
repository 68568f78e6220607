// A build without the demo flight: the bench plays traces only.
#include "bench_flight.h"

namespace panelhost {

DemoFlightMaker record_demo_flight(const std::filesystem::path&) { return {}; }

}  // namespace panelhost
