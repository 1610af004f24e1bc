// AnsiXml: a reference-counted XML document model for 8-bit (windows-1251)
// text, with a byte-exact reader, an indenting writer and a binary form.
#pragma once

#include "AnsiXml/CodePage.h"
#include "AnsiXml/Regional.h"
#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlInterfaces.h"
#include "AnsiXml/XmlLimits.h"
#include "AnsiXml/XmlNames.h"
#include "AnsiXml/XmlPtr.h"
#include "AnsiXml/XmlResources.h"
#include "AnsiXml/XmlStream.h"
#include "AnsiXml/XmlValue.h"
