#pragma once

// The shared free functions of namespace CWQCommon, by family.
#include "core/CWQCommonCompress.h"
#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonFile.h"
#include "core/CWQCommonPinyin.h"
#include "core/CWQCommonText.h"
#include "core/CWQCommonVoice.h"
