// The set of clients a message, sound or temp entity goes to. The engine
// reads it through these operations.
#pragma once

class IRecipientFilter
{
public:
	virtual ~IRecipientFilter() = default;
	virtual bool SendsReliably() const = 0;
	virtual bool IsInitialMessage() const = 0;
	virtual int RecipientCount() const = 0;
	// The player entity index of a recipient.
	virtual int RecipientAt(int slot) const = 0;
};
