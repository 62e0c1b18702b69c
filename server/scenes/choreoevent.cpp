/*
 * Adds, finds and reorders the absolute tags of an event's two lists, and prints scene messages to
 * the console.
 */
#include "server/scenes/choreoevent.h"

#include <algorithm>
#include <cstdarg>

#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
bool ValidTagType(int type)
{
	return type >= 0 && type < NUM_ABS_TAG_TYPES;
}
} // namespace

void CChoreoEvent::AddAbsoluteTag(int type, const char *name, float fraction)
{
	if (!ValidTagType(type))
		return;
	std::vector<CEventAbsoluteTag> &tags = m_AbsoluteTags[type];
	tags.emplace_back(name, fraction);
	// The stable sort leaves tags with equal fractions in the order they were added.
	std::stable_sort(tags.begin(), tags.end(),
		[](const CEventAbsoluteTag &a, const CEventAbsoluteTag &b) { return a.Fraction() < b.Fraction(); });
}

int CChoreoEvent::NumAbsoluteTags(int type) const
{
	return ValidTagType(type) ? static_cast<int>(m_AbsoluteTags[type].size()) : 0;
}

// Neither argument is checked: the type must be valid and i below NumAbsoluteTags. A later
// AddAbsoluteTag can move the tags, so the pointer should not be kept.
CEventAbsoluteTag *CChoreoEvent::AbsoluteTagAt(int type, int i)
{
	return &m_AbsoluteTags[type][static_cast<size_t>(i)];
}

CEventAbsoluteTag *CChoreoEvent::FindAbsoluteTag(int type, const char *name)
{
	if (!ValidTagType(type) || !name)
		return nullptr;
	for (CEventAbsoluteTag &tag : m_AbsoluteTags[type])
	{
		if (!V_CompareNoCase(tag.Name(), name))
			return &tag;
	}
	return nullptr;
}

// With playback A, B, C and shifted B, A, C, the first step swaps A and B; the lists then agree,
// yet the result is false because a mismatch was met.
bool CChoreoEvent::VerifyTagOrder()
{
	std::vector<CEventAbsoluteTag> &playback = m_AbsoluteTags[PLAYBACK];
	const std::vector<CEventAbsoluteTag> &shifted = m_AbsoluteTags[SHIFTED];
	bool inOrder = true;
	for (size_t i = 0; i < playback.size() && i < shifted.size(); ++i)
	{
		if (!V_CompareNoCase(playback[i].Name(), shifted[i].Name()))
			continue;
		inOrder = false;
		for (size_t j = i + 1; j < playback.size(); ++j)
		{
			if (!V_CompareNoCase(playback[j].Name(), shifted[i].Name()))
			{
				std::swap(playback[i], playback[j]);
				break;
			}
		}
	}
	return inOrder;
}

void CChoreoScene::Print(const char *format, ...)
{
	char text[1024];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	Msg("%s", text);
}
