#pragma once

#include <juce_core/juce_core.h>

#include <array>

/*  The fixed-capacity description of one module type.

    The records are plain values: copying one copies every field and shares the
    texts by their reference counts. The enumerations below are stored in the
    records as plain ints, because the records, the patch data and the views all
    speak of them by number.
*/

//==============================================================================
/** Kinds of panel element, as stored in QORPanelElement::kind. */
struct QORPanelElementKind
{
    enum : int
    {
        knob = 0x10001,
        toggle = 0x10002,
        selector = 0x10003,
        stepper = 0x10004,
        verticalSlider = 0x10005,
        defaultMarker = 0x10006,
        extraButton = 0x10007,
        led = 0x10008,
        meter = 0x10009,
        label = 0x1000a,
        valueDisplay = 0x1000b,
        customView = 0x1000c,
        image = 0x1000e,
        none = 0x1ffff
    };
};

/** The graph of a custom view, or the action of an extra button. */
struct QORPanelElementSubKind
{
    enum : int
    {
        adsr = 0x20001,
        ahd = 0x20002,
        ad = 0x20003,
        multiEnvelope = 0x20004,
        filterE = 0x20005,
        overdrive = 0x20006,
        clip = 0x20007,
        waveWrap = 0x20008,
        vocoder = 0x2000b,
        lfoA = 0x2000c,
        lfoB = 0x2000d,
        phaser = 0x2000e,
        noteVelocityScale = 0x2000f,
        eqMid = 0x20010,
        eqShelving = 0x20011,
        filterF = 0x20012,
        noteSequencerB = 0x20013,
        setMinimum = 0x20014,
        setMaximum = 0x20015,
        randomise = 0x20016,
        clear = 0x20017,
        shiftDown2 = 0x20018,
        shiftDown1 = 0x20019,
        straight = 0x20020,
        shiftUp1 = 0x20021,
        shiftUp2 = 0x20022,
        invert = 0x20023,
        none = 0x2ffff
    };
};

struct QORMeterKind
{
    enum : int
    {
        stepIndicator = 0x50001,
        stereoLevel = 0x50002
    };
};

struct QORSignalKind
{
    enum : int
    {
        audio = 0,
        control = 1,
        logic = 2,
        slave = 3
    };
};

struct QORConnectorDirection
{
    enum : int
    {
        input = 0,
        output = 1
    };
};

/** Display-format ids of parameter values. */
struct QORValueFormat
{
    enum : int
    {
        plainValue = 0x30001,
        noteName = 0x30002,
        pitchFrequency = 0x30003,
        frequencyRatio = 0x30004,
        partialRatio = 0x30005,
        partialRange = 0x30006,
        vowelName = 0x30009,
        semitoneOffset = 0x3000B,
        valuePlusOne = 0x3000C,
        envelopeTime = 0x3000D,
        envelopeLevel = 0x3000E,
        sustainSegment = 0x3000F,
        logicTime = 0x30010,
        clockTempo = 0x30011,
        lfoRate = 0x30012,
        phaseDegrees = 0x30013,
        timbre = 0x30014,
        attackTime = 0x30015,
        releaseTime = 0x30016,
        morphValue = 0x30017,
        drumMasterTune = 0x30018,
        drumSlaveRatio = 0x30019,
        filterFrequency = 0x3001A,
        cutoffFrequency = 0x3001B,
        cutoffNoteName = 0x3001C,
        eqFrequency = 0x3001D,
        eqGain = 0x3001E,
        eqBandwidth = 0x3001F,
        levelMultiplier = 0x30020,
        levelValue = 0x30021,
        amplifierGain = 0x30022,
        quantizerBits = 0x30023,
        delayTime = 0x30024,
        phaserFrequency = 0x30025,
        sampleRate = 0x30026,
        transposeSemitones = 0x30027,
        quantizeRange = 0x30028,
        quantizeNotes = 0x30029,
        velocityGain = 0x3002A,
        signedSemitones = 0x3002B,
        dynamicsReleaseTime = 0x3002C,
        compressorLevel = 0x3002D,
        expanderLevel = 0x3002E,
        ratio = 0x3002F,
        holdTime = 0x30030
    };
};

//==============================================================================
struct QORParameterDefinition
{
    int bits = 0;
    int maximum = 0;
    int minimum = 0;
    int number = 0;
    juce::String name { "noname" };
    int defaultValue = 0;
    int formatCount = 1;
    std::array<int, 4> formats { { QORValueFormat::plainValue, QORValueFormat::plainValue,
                                   QORValueFormat::plainValue, QORValueFormat::plainValue } };
};

/** A per-module value that is not a parameter. Only defaultValue is read. */
struct QORCustomValueDefinition
{
    int number = 0;
    int maximum = 0;
    int minimum = 0;
    int defaultValue = 0;
};

struct QORConnectorDefinition
{
    bool isOutput = false;
    int signalKind = QORSignalKind::audio;
    int index = 0;
    int x = 0;
    int y = 0;
    juce::String name;
};

struct QORPanelElement
{
    static constexpr int maxStrings = 6;
    static constexpr int maxExtraParameters = 31;

    int kind = QORPanelElementKind::none;
    int subKind = QORPanelElementSubKind::none;
    int x = 0, y = 0, width = 0, height = 0;
    bool usesImages = false;
    int stringCount = 0;
    bool horizontal = false;
    std::array<juce::String, maxStrings> strings;
    int parameter = -1;
    int extraParameterCount = 0;
    std::array<int, maxExtraParameters> extraParameters = makeUnusedExtras();
    int meterKind = 0;

private:
    static std::array<int, maxExtraParameters> makeUnusedExtras() noexcept
    {
        std::array<int, maxExtraParameters> a {};
        a.fill (-1);
        return a;
    }
};

/** Everything of a module type but its panel. */
struct QORModuleDefinitionBase
{
    static constexpr int maxParameters = 36;
    static constexpr int maxCustomValues = 2;
    static constexpr int maxConnectors = 10;

    /** cycles, program memory, X memory, Y memory, zero page, dynamic memory (percent) */
    std::array<double, 6> resources {};
    int height = 0;
    juce::String shortName;
    juce::String longName;
    int parameterCount = 0;
    std::array<QORParameterDefinition, maxParameters> parameters {};
    int customValueCount = 0;
    std::array<QORCustomValueDefinition, maxCustomValues> customValues {};
    int inputCount = 0;
    int outputCount = 0;
    std::array<QORConnectorDefinition, maxConnectors> connectors {};
    bool hasLeds = false;
    bool hasMeters = false;
};

/** A module type: its base part followed by the panel elements, drawn in order.

    A default-constructed record is the empty record of an unassigned type id:
    no parameters (the 36 slots named "noname"), no connectors and no panel.
*/
struct QORModuleDefinition : QORModuleDefinitionBase
{
    static constexpr int maxElements = 70;

    int elementCount = 0;
    std::array<QORPanelElement, maxElements> elements {};

    int getConnectorCount() const noexcept { return inputCount + outputCount; }
};
