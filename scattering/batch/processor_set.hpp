// The processors the process may run on.
#pragma once

namespace scattering {

// The number of processors in the calling thread's affinity mask (sched_getaffinity), which
// taskset, cgroups' cpusets and sched_setaffinity narrow; the hardware's thread count where the
// mask cannot be read; at least 1.
unsigned availableProcessors();

}  // namespace scattering
