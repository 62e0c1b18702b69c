// Map keys into described fields: a map's entity text sets an entity's
// fields by key. Every field of a data description that carries the map-key
// flag (FDESC_KEY) is set by the key equal to its external name (ignoring
// case); the value text is converted by the field's type. An entity's key
// application asks each description of its chain in turn until one takes
// the key.
#pragma once

#include "server/core/save/datadesc.h"

// Tries the fields in order; answers true when a field took the value.
//
// An embedded field of one element is searched first, through its nested
// description and then each base description of that one, with the
// embedded object's address (followed through the pointer when the field
// holds one). A map-key field whose external name equals the key takes the
// value converted by its type:
//   FIELD_FLOAT, FIELD_TIME            decimal number
//   FIELD_STRING, _MODELNAME, _SOUNDNAME  pooled copy of the text
//   FIELD_VECTOR, _POSITION_VECTOR     three numbers separated by blanks
//   FIELD_INTEGER, FIELD_TICK          decimal integer
//   FIELD_BOOLEAN                      that integer is not 0
//   FIELD_SHORT, FIELD_CHARACTER       that integer cut to 16 or 8 bits
//   FIELD_COLOR32                      four integers, each cut to 8 bits
//   FIELD_CUSTOM                       the field operations' Parse (a value
//                                      Parse refuses is reported and not
//                                      taken)
//   FIELD_VMATRIX, _VMATRIX_WORLDSPACE 16 numbers
//   FIELD_MATRIX3X4_WORLDSPACE         12 numbers
// Missing numbers are 0. Any other type is reported as "Bad field in
// entity!!\n" and the search goes on with the next field.
//
// The value is outside input: numbers never overrun their field, and a
// value that holds something other than a decimal number where one is
// expected, or a number out of the field's range, is reported as a
// developer warning. The field still takes what the conversion gives (a
// single number: 0 for no number, the nearest limit or an infinity beyond
// the range).
bool ParseKeyIntoFields(void *object, const FieldDesc *fields, int fieldCount, const char *key, const char *value);


// Whether the numbers the list readers take from a map key's value are all
// sound decimal numbers within range: up to count floats as UTIL_ParseFloats
// reads them, or up to count integers as UTIL_ParseInts reads them.
bool MapKeyFloatsAreSound(int count, const char *text);
bool MapKeyIntsAreSound(int count, const char *text);
// Reads one decimal number the way float map keys are read (no "nan", "inf"
// or hexadecimal forms); false when the text holds something else or the
// number is beyond the float range (*out is then 0, or an infinity of the
// number's sign). A blank text reads as a sound 0.
bool ReadMapKeyFloat(const char *text, float *out);
// Reads one decimal integer the way integer map keys are read; false when
// the text holds no number (*out is then 0) or one beyond the 32-bit range
// (*out is then the nearest limit). A blank text reads as a sound 0.
bool ReadMapKeyInt(const char *text, int *out);
// Reports a map key's value that is not what the key takes, as a developer
// warning: "Map key \"%s\" has a bad value \"%.128s\"\n".
void ReportBadMapKeyValue(const char *key, const char *value);
