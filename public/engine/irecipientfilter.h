// The set of clients a message, sound or temp entity goes to. The engine
// reads it through these operations.
#pragma once

class IRecipientFilter
{
public:
	virtual ~IRecipientFilter() = default;
	virtual bool IsReliable() const = 0;
	virtual bool IsInitMessage() const = 0;
	virtual int GetRecipientCount() const = 0;
	// The player entity index of a recipient.
	virtual int GetRecipientIndex(int slot) const = 0;
};
