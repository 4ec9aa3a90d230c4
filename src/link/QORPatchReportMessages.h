#pragma once

#include "QORMessage.h"

/*  Messages from the instrument about a slot's patch that are not section dumps:
    the patch header (the 7-bit coded reply and the section-33 reply with the
    name), and the reports of changes made on the instrument: knob assignments,
    title, parameter selection, lights and meters, knob turns and morph ranges.
*/

//==============================================================================
/** The patch header values shared by the two header messages. */
struct QORPatchHeaderFields
{
    int keyboardRangeMin = 0, keyboardRangeMax = 0;
    int velocityRangeMin = 0, velocityRangeMax = 0;
    int bendRange = 0;
    int portamentoTime = 0;
    bool portamentoAuto = false;
    bool pedalMode = false;
    int voices = 0; // the wire's value + 1
    int headerExtra1 = 0;
    int separatorPosition = 0;
    int octaveShift = 0;
    std::array<bool, 7> cableVisible {};
    bool voiceRetriggerCommon = false;
    bool voiceRetriggerPoly = false;
    int headerExtra2 = 0;
    int headerExtra3 = 0;

    void addTo (juce::DynamicObject& fields) const;
};

/** The patch header of section 33, with the patch name. */
class QORHeaderAndNameMessage final : public QORReceiveMessage,
                                      public QORPatchHeaderFields
{
public:
    QORHeaderAndNameMessage() noexcept : QORReceiveMessage (QORMessageType::headerAndName) {}
    const char* getClassName() const noexcept override { return "QORHeaderAndNameMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    juce::String name;
};

/** The patch header of the 7-bit coded reply (selector 16), without the name. */
class QORPatchHeaderMessage final : public QORReceiveMessage,
                                    public QORPatchHeaderFields
{
public:
    QORPatchHeaderMessage() noexcept : QORReceiveMessage (QORMessageType::patchHeader) {}
    const char* getClassName() const noexcept override { return "QORPatchHeaderMessage"; }
    void addFields (juce::DynamicObject& fields) const override { addTo (fields); }
};

//==============================================================================
/** A knob assigned (kind 0), released (1) or moved (2) on the instrument.
    The location is the base field.
*/
class QORKnobAssignmentMessage final : public QORReceiveMessage
{
public:
    enum Kind : int
    {
        assigned = 0,
        released = 1,
        moved = 2
    };

    QORKnobAssignmentMessage() noexcept : QORReceiveMessage (QORMessageType::knobAssignment) {}
    const char* getClassName() const noexcept override { return "QORKnobAssignmentMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    int kind = assigned, knob = 0, module = 0, parameter = 0, previousKnob = 0;
};

/** The patch renamed on the instrument. */
class QORPatchTitleChangeMessage final : public QORReceiveMessage
{
public:
    QORPatchTitleChangeMessage() noexcept : QORReceiveMessage (QORMessageType::patchTitleChange) {}
    const char* getClassName() const noexcept override { return "QORPatchTitleChangeMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    juce::String name;
};

/** Another parameter selected on the instrument. */
class QORParameterSelectChangeMessage final : public QORReceiveMessage
{
public:
    QORParameterSelectChangeMessage() noexcept : QORReceiveMessage (QORMessageType::parameterSelectChange) {}
    const char* getClassName() const noexcept override { return "QORParameterSelectChangeMessage"; }
};

/** LED values (kind 0, twenty 2-bit values) or meter values (kind 1, ten values),
    numbered from startIndex in the patch's LED or meter module lists.
*/
class QORLightsMessage final : public QORReceiveMessage
{
public:
    static constexpr int leds = 0;
    static constexpr int meters = 1;
    static constexpr int maxValues = 20;

    QORLightsMessage() noexcept : QORReceiveMessage (QORMessageType::lights) {}
    const char* getClassName() const noexcept override { return "QORLightsMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    int kind = leds, startIndex = 0;
    std::array<int, maxValues> values {};
};

/** A parameter value changed on the instrument (the location is the base field). */
class QORKnobChangeMessage final : public QORReceiveMessage
{
public:
    QORKnobChangeMessage() noexcept : QORReceiveMessage (QORMessageType::knobChange) {}
    const char* getClassName() const noexcept override { return "QORKnobChangeMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    int module = 0, parameter = 0, value = 0;
};

/** A morph range changed on the instrument: signed, byte 10 set means negative. */
class QORMorphRangeChangeMessage final : public QORReceiveMessage
{
public:
    QORMorphRangeChangeMessage() noexcept : QORReceiveMessage (QORMessageType::morphRangeChange) {}
    const char* getClassName() const noexcept override { return "QORMorphRangeChangeMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    int module = 0, parameter = 0, range = 0;
};
