#pragma once

#include <optional>
#include <semaphore>
#include <vector>

#include <feat.h>
#include <pocketsphinx.h>

// One loaded PocketSphinx decoder and the claim on it. A decoder is not thread-safe: whoever
// uses it holds its claim.
class PocketSphinxDecoder
{
public:
    // Holds the claim from its making until its release or destruction. A semaphore rather than a
    // mutex underneath: a stream or a spotting holds it from its start on one thread to its
    // finish on another.
    class Claim
    {
    public:
        ~Claim();
        Claim(Claim&& other) noexcept;
        Claim& operator=(Claim&&) = delete;
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        void release();

    private:
        friend class PocketSphinxDecoder;
        explicit Claim(std::binary_semaphore& semaphore);

        std::binary_semaphore* m_semaphore;
    };

    // Takes over `decoder` (from ps_init) and frees it at the end.
    explicit PocketSphinxDecoder(ps_decoder_t* decoder);
    ~PocketSphinxDecoder();
    PocketSphinxDecoder(const PocketSphinxDecoder&) = delete;
    PocketSphinxDecoder& operator=(const PocketSphinxDecoder&) = delete;

    ps_decoder_t* ps() const { return m_ps; }
    // Frames per second.
    int frameRate() const { return m_frameRate; }

    // Waits until the decoder is free.
    Claim claim();
    // Absent when someone else holds the decoder.
    std::optional<Claim> tryClaim();

    // The decoder adapts its cepstral mean to the audio it hears; starting from the model's own
    // mean keeps one decode independent of the one before. Claim held.
    void resetCepstralMean();

private:
    ps_decoder_t* m_ps;
    int m_frameRate;
    std::vector<mfcc_t> m_initialCepstralMean;
    std::binary_semaphore m_claim {1};
};
