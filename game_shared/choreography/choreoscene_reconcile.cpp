// The load-time steps of a scene: events tied to a relative tag of a speech
// event are moved onto it, gestures that flow into the next one are
// stretched to meet it, and speech events that share a caption token become
// one master and its slaves. Only channel events take part.
#include <cstring>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "tier1/strtools.h"

namespace
{
// Each channel of each actor, in order.
template <class Visit>
void ForEachChannel(const CChoreoScene &scene, Visit visit)
{
	for (int a = 0; a < scene.ActorCount(); ++a)
	{
		if (CChoreoActor *actor = scene.ActorAt(a))
		{
			for (int c = 0; c < actor->ChannelCount(); ++c)
				visit(actor->ChannelAt(c));
		}
	}
}

// The first channel event (actors, channels, events in order) for which
// visit answers true, or none.
template <class Visit>
CChoreoEvent *FindChannelEvent(const CChoreoScene &scene, Visit visit)
{
	CChoreoEvent *found = nullptr;
	ForEachChannel(scene, [&](CChoreoChannel *channel) {
		for (int e = 0; !found && e < channel->EventCount(); ++e)
		{
			if (visit(channel->EventAt(e)))
				found = channel->EventAt(e);
		}
	});
	return found;
}
} // namespace

CEventRelativeTag *CChoreoScene::FindRelativeTag(const char *wavName, const char *tagName)
{
	CEventRelativeTag *tag = nullptr;
	FindChannelEvent(*this, [&](CChoreoEvent *event) {
		if (event->EventType() == CChoreoEvent::SPEAK && strstr(event->Parameters(), wavName ? wavName : ""))
			tag = event->FindRelativeTag(tagName);
		return tag != nullptr;
	});
	return tag;
}

CChoreoEvent *CChoreoScene::FindEventUsingRelativeTag(const char *wavName, const char *tagName)
{
	return FindChannelEvent(*this, [&](CChoreoEvent *event) {
		return event->IsUsingRelativeTag() && !V_CompareNoCase(event->RelativeTagWavName(), wavName) &&
			   !V_CompareNoCase(event->RelativeTagName(), tagName);
	});
}

void CChoreoScene::ReconcileRelativeTags()
{
	// Events are handled in order: a speech event moved earlier in the pass
	// lends its new times to the tags looked up after that.
	FindChannelEvent(*this, [this](CChoreoEvent *event) {
		if (!event->IsUsingRelativeTag())
			return false;
		if (CEventRelativeTag *tag = FindRelativeTag(event->RelativeTagWavName(), event->RelativeTagName()))
		{
			event->OffsetTime(tag->StartTime() - event->StartTime());
			return false;
		}
		PrintIndented(0, "Event %s was missing tag %s for wav %s\n", event->Name(), event->RelativeTagName(),
			event->RelativeTagWavName());
		event->SetUsingRelativeTag(false, "", "");
		return false;
	});
}

void CChoreoScene::ReconcileGestureTimes()
{
	ForEachChannel(*this, [](CChoreoChannel *channel) { channel->ReconcileGestureTimes(); });
}

void CChoreoScene::ReconcileCloseCaptions()
{
	ForEachChannel(*this, [](CChoreoChannel *channel) { channel->ReconcileCloseCaptions(); });
}
