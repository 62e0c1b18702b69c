// What a scene's owner implements to play it: the scene decides when each
// event starts, runs and ends, and tells the owner through these calls, each
// with the scene time at the moment of the call (during an advance still the
// time from before the step).
#pragma once

class CChoreoEvent;
class CChoreoScene;

class IChoreoEventCallback
{
public:
	virtual void OnEventStart(float currentTime, CChoreoScene *scene, CChoreoEvent *event) = 0;
	virtual void OnEventEnd(float currentTime, CChoreoScene *scene, CChoreoEvent *event) = 0;
	virtual void OnEventProcess(float currentTime, CChoreoScene *scene, CChoreoEvent *event) = 0;
	// Whether an event the scene waits for is finished.
	virtual bool IsEventFinished(float currentTime, CChoreoScene *scene, CChoreoEvent *event) = 0;

protected:
	~IChoreoEventCallback() = default;
};
