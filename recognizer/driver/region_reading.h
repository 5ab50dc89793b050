// Reads the regions of a page with the engines the routing names, into the
// output sink: ordinary regions as lines of text, table regions cell by cell,
// or as lines where no grid can be read.
#pragma once

#include <string>

#include "abi/engine_abi.h"
#include "routing.h"

namespace kova::driver {

// `text` gets the text of all the regions (empty on failure). The region
// language becomes params->language as each region is read.
int ReadRegions(const Routing& routing, RecognitionParams* params, PageDescriptor* page, std::string& text);

}  // namespace kova::driver
