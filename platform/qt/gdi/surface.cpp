#include "surface.h"

namespace {
const SurfaceProvider *g_provider = nullptr;
}

void gdi_set_surface_provider(const SurfaceProvider *provider) { g_provider = provider; }
const SurfaceProvider *gdi_surface_provider() { return g_provider; }
