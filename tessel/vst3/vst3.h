#pragma once

// Everything of the VST3 binary interface in one include.

#include "tessel/vst3/constants.h"
#include "tessel/vst3/iids.h"
#include "tessel/vst3/interfaces.h"
#include "tessel/vst3/records.h"
#include "tessel/vst3/stream.h"
#include "tessel/vst3/text.h"
#include "tessel/vst3/types.h"
