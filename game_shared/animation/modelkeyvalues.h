// A studio model's key values: the key text compiled into the model (its
// "prop_data", "Cables" and other blocks) read as the children of one key.
#pragma once

struct StudioHeader;
class KeyValues;

// The model's blocks, read with the model's name as the resource name; null
// for a model without key text or with text that does not read. The caller
// destroys the answer.
KeyValues *StudioModelKeyValues(const StudioHeader *header);
