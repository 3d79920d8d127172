#!/usr/bin/env python3
"""Writes a tiny speech model in the engine's legacy GGML container that makes whisper-cli print the
given words, whatever it hears. Usage: make_tiny_model.py --canned "hello world" OUT.bin

The encoder is small and random (it only has to run); the decoder is set by hand so that greedy
decoding yields the words and then the end of text:
  - every attention block is zero, so each position sees only its own token and place;
  - each word owns two directions of the residual stream: a "say" direction, which is also the one
    its logit reads (the token embedding is tied to the output projection), and a "seen" direction
    that only its own embedding carries;
  - the place embedding points every position at the first word's "say" direction;
  - one MLP unit per word fires on its "seen" direction and pushes the next word's "say" direction
    (or the end of text after the last word) far above everything else.
All other tokens have zero embeddings and so zero logits. A model may also have the sizes of a real
one (for timing the engine): the encoder's extra layers are random as well, the decoder's are zero
and leave the residual stream as it is.
Standard library only; the same words and sizes give the same bytes."""

import argparse
import collections
import math
import random
import struct
import sys

MAGIC = 0x67676D6C
F32, F16 = 0, 1
AUDIO_CTX = 1500       # 30 s of mel frames after the encoder's stride of two
TEXT_CTX = 448
MELS = 80
FFT_BINS = 201
VOCAB = 51865          # the multilingual size: 99 languages, end of text at 50257
FILE_VOCAB = 50257     # strings stored in the file; the engine adds the special tokens itself
EOT = 50257
FIRST_WORD = 1000      # token id of the first canned word

EMBED = 4.0            # size of a word's embedding along each of its directions
PLACE = 4.0            # size of the place embedding along the first word's "say" direction
GAIN = 40.0            # detector gain on the layer-normed "seen" component
THRESHOLD = 0.5        # a detector fires above this layer-normed value (others sit near -0.1)
PUSH = 2.0             # weight from a fired detector to the next "say" direction


# residual width (each word needs two directions and the end of text one), attention heads, and
# layers of the encoder and of the decoder each
Sizes = collections.namedtuple("Sizes", "state heads layers")
TINY = Sizes(state=64, heads=1, layers=1)
BASE = Sizes(state=512, heads=8, layers=6)  # the "base" model's


class Layout:
    """Residual directions of the canned words and of the end of text."""

    def __init__(self, count):
        self.say = list(range(count))
        self.seen = list(range(count, 2 * count))
        self.end = 2 * count


def tensor_bytes(values, kind):
    return struct.pack(f"<{len(values)}{'e' if kind == F16 else 'f'}", *values)


def sparse(count, kind, entries):
    """The bytes of a mostly-zero tensor: `entries` maps element index to value."""
    size = 2 if kind == F16 else 4
    data = bytearray(count * size)
    for index, value in entries.items():
        struct.pack_into("<e" if kind == F16 else "<f", data, index * size, value)
    return bytes(data)


class ModelWriter:
    def __init__(self, out, seed=7, unsaid_padding=0, sizes=TINY):
        self.out = out
        self.sizes = sizes
        self.rng = random.Random(seed)
        self.unsaid_padding = unsaid_padding

    def header(self):
        self.out.write(struct.pack("<I", MAGIC))
        state, heads, layers = self.sizes
        self.out.write(struct.pack("<11i", VOCAB, AUDIO_CTX, state, heads, layers, TEXT_CTX, state, heads, layers, MELS,
                                   F16))

    def mel_filters(self):
        """Triangular filters evenly spaced over the bins; their shape does not matter here."""
        self.out.write(struct.pack("<2i", MELS, FFT_BINS))
        width = FFT_BINS / (MELS + 1)
        values = []
        for mel in range(MELS):
            centre = (mel + 1) * width
            values += [max(0.0, 1.0 - abs(k - centre) / width) for k in range(FFT_BINS)]
        self.out.write(tensor_bytes(values, F32))

    def vocabulary(self, words):
        self.out.write(struct.pack("<i", FILE_VOCAB))
        for token in range(FILE_VOCAB):
            if token < 256:
                text = bytes([token])
            elif FIRST_WORD <= token < FIRST_WORD + len(words):
                text = (" " + words[token - FIRST_WORD]).encode()
            else:
                text = b"<%d>" % token + b"~" * self.unsaid_padding
            self.out.write(struct.pack("<I", len(text)) + text)

    def tensor(self, name, shape, kind, data=None):
        """Writes one tensor; `data` is its bytes, or None for small random values."""
        count = math.prod(shape)
        if data is None:
            data = tensor_bytes([self.rng.gauss(0.0, 0.02) for _ in range(count)], kind)
        encoded = name.encode()
        self.out.write(struct.pack(f"<3i{len(shape)}i", len(shape), len(encoded), kind, *shape))
        self.out.write(encoded)
        self.out.write(data)

    def norm(self, name):
        state = self.sizes.state
        self.tensor(name + ".weight", [state], F32, tensor_bytes([1.0] * state, F32))
        self.tensor(name + ".bias", [state], F32, sparse(state, F32, {}))

    def attention(self, name, zero):
        state = self.sizes.state
        self.norm(name + "_ln")
        for part in ("query", "key", "value", "out"):
            self.tensor(f"{name}.{part}.weight", [state, state], F16,
                        sparse(state * state, F16, {}) if zero else None)
            if part != "key":
                self.tensor(f"{name}.{part}.bias", [state], F32, sparse(state, F32, {}))

    def mlp(self, name, up=None, up_bias=None, down=None):
        state = self.sizes.state
        hidden = 4 * state
        self.norm(name + ".mlp_ln")
        self.tensor(name + ".mlp.0.weight", [state, hidden], F16, up)
        self.tensor(name + ".mlp.0.bias", [hidden], F32, up_bias or sparse(hidden, F32, {}))
        self.tensor(name + ".mlp.2.weight", [hidden, state], F16, down)
        self.tensor(name + ".mlp.2.bias", [state], F32, sparse(state, F32, {}))

    def zero_mlp(self, name):
        hidden = 4 * self.sizes.state
        self.mlp(name, sparse(self.sizes.state * hidden, F16, {}), None, sparse(hidden * self.sizes.state, F16, {}))

    def encoder(self):
        state = self.sizes.state
        self.tensor("encoder.positional_embedding", [state, AUDIO_CTX], F32)
        self.tensor("encoder.conv1.weight", [3, MELS, state], F16)
        self.tensor("encoder.conv1.bias", [1, state], F32, sparse(state, F32, {}))
        self.tensor("encoder.conv2.weight", [3, state, state], F16)
        self.tensor("encoder.conv2.bias", [1, state], F32, sparse(state, F32, {}))
        self.norm("encoder.ln_post")
        for layer in range(self.sizes.layers):
            self.mlp(f"encoder.blocks.{layer}")
            self.attention(f"encoder.blocks.{layer}.attn", zero=False)

    def decoder(self, words):
        state = self.sizes.state
        layout = Layout(len(words))
        places = {place * state + layout.say[0]: PLACE for place in range(TEXT_CTX)}
        self.tensor("decoder.positional_embedding", [state, TEXT_CTX], F32, sparse(state * TEXT_CTX, F32, places))
        embedding = {(EOT * state) + layout.end: EMBED}
        for k in range(len(words)):
            row = (FIRST_WORD + k) * state
            embedding[row + layout.say[k]] = EMBED
            embedding[row + layout.seen[k]] = EMBED
        self.tensor("decoder.token_embedding.weight", [state, VOCAB], F16, sparse(state * VOCAB, F16, embedding))
        self.norm("decoder.ln")
        for layer in range(self.sizes.layers):
            if layer == 0:
                self.canned_mlp("decoder.blocks.0", layout)
            else:
                self.zero_mlp(f"decoder.blocks.{layer}")
            self.attention(f"decoder.blocks.{layer}.attn", zero=True)
            self.attention(f"decoder.blocks.{layer}.cross_attn", zero=True)

    def canned_mlp(self, name, layout):
        """Hidden unit k reads word k's "seen" direction and writes the next word's "say" one."""
        state = self.sizes.state
        hidden = 4 * state
        up, bias, down = {}, {}, {}
        for k, seen in enumerate(layout.seen):
            up[k * state + seen] = GAIN                      # element (input seen, unit k)
            bias[k] = -GAIN * THRESHOLD
            following = layout.say[k + 1] if k + 1 < len(layout.say) else layout.end
            down[following * hidden + k] = PUSH              # element (unit k, output following)
        self.mlp(name, sparse(state * hidden, F16, up), sparse(hidden, F32, bias), sparse(hidden * state, F16, down))


def write_tiny_model(path, canned, unsaid_padding=0, sizes=TINY):
    """Writes the model that says the words of `canned` to `path`. `unsaid_padding` lengthens the
    spelling of every token the model never says by that many bytes, which makes the file larger
    without changing what it says."""
    words = canned.split()
    if not words or 2 * len(words) + 1 > sizes.state:
        raise ValueError(f"between 1 and {(sizes.state - 1) // 2} canned words are possible")
    with open(path, "wb") as out:
        writer = ModelWriter(out, unsaid_padding=unsaid_padding, sizes=sizes)
        writer.header()
        writer.mel_filters()
        writer.vocabulary(words)
        writer.encoder()
        writer.decoder(words)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--canned", required=True, help="the words the model says, e.g. 'hello world'")
    parser.add_argument("out")
    args = parser.parse_args()
    try:
        write_tiny_model(args.out, args.canned)
    except (ValueError, OSError) as error:
        print(f"make_tiny_model: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
