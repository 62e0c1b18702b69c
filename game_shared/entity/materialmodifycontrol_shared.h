// What the server's material_modify_control sends its client copy: the
// longest material and variable names (the networked strings' size) and the
// modes of a modification.
#pragma once

constexpr int MATERIAL_MODIFY_STRING_SIZE = 255;

enum MaterialModifyMode_t
{
	MATERIAL_MODIFY_MODE_NONE = 0,
	MATERIAL_MODIFY_MODE_SETVAR = 1,
	MATERIAL_MODIFY_MODE_ANIM_SEQUENCE = 2,
	MATERIAL_MODIFY_MODE_FLOAT_LERP = 3,
};
