#!/usr/bin/env python3
"""Independent float64 reference for the translator tests: reads a model folder written in
CTranslate2's layout, recomputes the whole target sequence at every step (no caches) and runs
the beam search. Prints one line: score TAB tokens."""
import argparse
import json
import math
import os
import struct

import numpy as np


def read_model(path):
    data = open(path, "rb").read()
    pos = 0

    def take(fmt):
        nonlocal pos
        value = struct.unpack_from("<" + fmt, data, pos)[0]
        pos += struct.calcsize("<" + fmt)
        return value

    def text():
        nonlocal pos
        n = take("H")
        s = data[pos:pos + n - 1].decode("utf-8")
        pos += n
        return s

    version = take("I")
    text()
    revision = take("I")
    types = {0: np.float32, 1: np.int8, 2: np.int16, 3: np.int32, 4: np.float16}
    variables = {}
    for _ in range(take("I")):
        name = text()
        shape = [take("I") for _ in range(take("B"))]
        code = take("B")
        size = take("I")
        raw = data[pos:pos + size]
        pos += size
        if code == 5:
            arr = (np.frombuffer(raw, np.uint16).astype(np.uint32) << 16).view(np.float32)
        else:
            arr = np.frombuffer(raw, types[code])
        variables[name] = arr.reshape(shape)
    aliases = [(text(), text()) for _ in range(take("I"))] if version >= 3 else []
    while aliases:
        rest = []
        for alias, target in aliases:
            if target in variables:
                variables[alias] = variables[target]
                if target + "_scale" in variables and alias + "_scale" not in variables:
                    variables[alias + "_scale"] = variables[target + "_scale"]
            else:
                rest.append((alias, target))
        aliases = rest
    return variables, revision


class Model:
    def __init__(self, folder):
        self.vars, self.revision = read_model(os.path.join(folder, "model.bin"))
        cfg = json.load(open(os.path.join(folder, "config.json")))
        self.cfg = cfg
        self.eps = cfg.get("layer_norm_epsilon") or 1e-5
        unk = cfg.get("unk_token", "<unk>")

        def vocab(stem):
            for ext in (".json", ".txt"):
                p = os.path.join(folder, stem + ext)
                if os.path.exists(p):
                    if ext == ".json":
                        toks = json.load(open(p, encoding="utf-8"))
                    else:
                        toks = open(p, encoding="utf-8").read().split("\n")
                        if toks and toks[-1] == "":
                            toks.pop()
                    if unk not in toks:
                        toks.append(unk)
                    return toks
            return None

        shared = vocab("shared_vocabulary")
        self.src_vocab = shared or vocab("source_vocabulary")
        self.tgt_vocab = shared or vocab("target_vocabulary")
        self.src_index = {t: i for i, t in reversed(list(enumerate(self.src_vocab)))}
        self.tgt_index = {t: i for i, t in reversed(list(enumerate(self.tgt_vocab)))}
        self.unk = unk

    def flag(self, scope, name, default):
        v = self.vars.get(scope + "/" + name)
        if v is None and self.revision < 5:
            v = self.vars.get(name)
        return default if v is None else float(v)

    def w(self, name):
        v = self.vars[name]
        if v.dtype == np.int8:
            return v.astype(np.float64) / self.vars[name + "_scale"].astype(np.float64).reshape(-1, 1)
        if v.dtype == np.int16:
            return v.astype(np.float64) / float(self.vars[name + "_scale"])
        return v.astype(np.float64)

    def lin(self, scope, x):
        y = x @ self.w(scope + "/weight").T
        if scope + "/bias" in self.vars:
            y = y + self.w(scope + "/bias")
        return y

    def ln(self, scope, x):
        mean = x.mean(-1, keepdims=True)
        var = ((x - mean) ** 2).mean(-1, keepdims=True)
        return (x - mean) / np.sqrt(var + self.eps) * self.w(scope + "/gamma") + self.w(scope + "/beta")

    def act(self, kind, x):
        if kind == 0:
            return np.maximum(x, 0)
        if kind == 1:
            return 0.5 * x * (1 + np.tanh(math.sqrt(2 / math.pi) * (x + 0.044715 * x ** 3)))
        if kind == 2:
            return x / (1 + np.exp(-x))
        if kind == 3:
            return 0.5 * x * (1 + np.vectorize(math.erf)(x / math.sqrt(2)))
        if kind == 4:
            return x / (1 + np.exp(-1.702 * x))
        if kind == 5:
            return np.tanh(x)
        return 1 / (1 + np.exp(-x))

    def positions(self, scope, n, d):
        table = self.vars.get(scope + "/position_encodings/encodings")
        if table is not None:
            return table.astype(np.float64)[:n]
        h = d // 2
        ts = np.exp(-np.arange(h) * (math.log(10000.0) / (h - 1)))
        angles = np.arange(1, n + 1)[:, None] * ts[None, :]
        return np.concatenate([np.sin(angles), np.cos(angles)], axis=1)

    def embed(self, scope, name, ids, zero_first):
        table = self.w(name)
        d = table.shape[1]
        scale = math.sqrt(d) if self.flag(scope, "scale_embeddings", 1) else 1.0
        x = table[ids] * scale
        if zero_first:
            x[0] = 0
        x = x + self.positions(scope, len(ids), d)
        if scope + "/layernorm_embedding/gamma" in self.vars:
            x = self.ln(scope + "/layernorm_embedding", x)
        return x

    def mha(self, q, k, v, heads, causal):
        d = q.shape[1]
        dh = d // heads
        outs, probs = [], []
        for h in range(heads):
            s = q[:, h * dh:(h + 1) * dh] @ k[:, h * dh:(h + 1) * dh].T / math.sqrt(dh)
            if causal:
                s = s + np.triu(np.full(s.shape, -np.inf), 1)
            p = np.exp(s - s.max(-1, keepdims=True))
            p = p / p.sum(-1, keepdims=True)
            probs.append(p)
            outs.append(p @ v[:, h * dh:(h + 1) * dh])
        return np.concatenate(outs, axis=1), probs

    def block(self, scope, x, memory):
        pre = self.flag(scope, "pre_norm", 1)
        heads = int(self.flag(scope, "num_heads", 8))
        act = int(self.flag(scope, "activation", 0))
        d = x.shape[1]
        align = []
        i = 0
        while "%s/layer_%d/self_attention/linear_0/weight" % (scope, i) in self.vars:
            l = "%s/layer_%d" % (scope, i)
            a = self.ln(l + "/self_attention/layer_norm", x) if pre else x
            qkv = self.lin(l + "/self_attention/linear_0", a)
            o, _ = self.mha(qkv[:, :d], qkv[:, d:2 * d], qkv[:, 2 * d:], heads, memory is not None)
            o = self.lin(l + "/self_attention/linear_1", o)
            x = x + o if pre else self.ln(l + "/self_attention/layer_norm", x + o)
            if memory is not None:
                a = self.ln(l + "/attention/layer_norm", x) if pre else x
                q = self.lin(l + "/attention/linear_0", a)
                kv = self.lin(l + "/attention/linear_1", memory)
                o, p = self.mha(q, kv[:, :d], kv[:, d:], heads, False)
                align.append(p)
                o = self.lin(l + "/attention/linear_2", o)
                x = x + o if pre else self.ln(l + "/attention/layer_norm", x + o)
            a = self.ln(l + "/ffn/layer_norm", x) if pre else x
            o = self.lin(l + "/ffn/linear_1", self.act(act, self.lin(l + "/ffn/linear_0", a)))
            x = x + o if pre else self.ln(l + "/ffn/layer_norm", x + o)
            i += 1
        if scope + "/layer_norm/gamma" in self.vars:
            x = self.ln(scope + "/layer_norm", x)
        return x, align

    def encode(self, ids):
        name = "encoder/embeddings_0/weight"
        if name not in self.vars:
            name = "encoder/embeddings/weight"
        x = self.embed("encoder", name, ids, False)
        return self.block("encoder", x, None)[0]

    def next_log_probs(self, memory, prefix_ids, disabled=None):
        zero = bool(self.flag("decoder", "start_from_zero_embedding", 0))
        x = self.embed("decoder", "decoder/embeddings/weight", prefix_ids, zero)
        x, align = self.block("decoder", x, memory)
        logits = self.lin("decoder/projection", x[-1:])[0]
        if disabled is not None:
            # A disabled token is masked before the softmax: the others share its probability.
            logits[disabled] = -np.inf
        m = logits.max()
        lp = logits - m - math.log(np.exp(logits - m).sum())
        layer = int(self.flag("decoder", "alignment_layer", -1))
        heads = int(self.flag("decoder", "alignment_heads", 1))
        att = np.mean([align[layer][h][-1] for h in range(heads)], axis=0)
        return lp, att


def search(model, source, beam, penalty, max_length, min_length, prefix):
    c = model.cfg
    ids = ([model.src_index.get(c.get("bos_token", "<s>"), model.src_index[model.unk])] if c.get("add_source_bos") else [])
    ids += [model.src_index.get(t, model.src_index[model.unk]) for t in source]
    if c.get("add_source_eos"):
        ids.append(model.src_index.get(c.get("eos_token", "</s>"), model.src_index[model.unk]))
    memory = model.encode(ids)
    unk = model.tgt_index[model.unk]
    eos = model.tgt_index.get(c.get("eos_token", "</s>"), unk)
    start = model.tgt_index.get(c.get("decoder_start_token", c.get("bos_token", "<s>")), unk)
    forced = [model.tgt_index.get(t, unk) for t in prefix]
    table = model.vars.get("decoder/position_encodings/encodings")
    if table is not None:
        max_length = min(max_length, table.shape[0])

    alive = [([], [], 0.0)]  # tokens, attention rows, cumulative log-probability
    finished = []
    for step in range(max_length):
        candidates = []
        eos_banned = step >= len(forced) and step - len(forced) < min_length
        for b, (toks, atts, cum) in enumerate(alive):
            lp, att = model.next_log_probs(memory, [start] + toks, eos if eos_banned else None)
            for v in range(len(lp)):
                score = cum + lp[v]
                if step < len(forced) and v != forced[step]:
                    continue
                if score == -np.inf:
                    continue
                candidates.append((-score, b * len(lp) + v, b, v, att))
        candidates.sort(key=lambda t: (t[0], t[1]))
        candidates = candidates[:2 * beam]
        last = step == max_length - 1
        nxt = []
        for neg, _, b, v, att in candidates[:beam]:
            toks, atts, _ = alive[b]
            if v == eos or last:
                finished.append(((-neg) / (len(toks) + 1) ** penalty, toks + [v], atts + [att]))
            else:
                nxt.append((toks + [v], atts + [att], -neg))
        for neg, _, b, v, att in candidates[beam:]:
            if len(nxt) >= beam or last:
                break
            if v != eos:
                toks, atts, _ = alive[b]
                nxt.append((toks + [v], atts + [att], -neg))
        if len(finished) >= beam or not nxt or last:
            break
        alive = nxt

    finished.sort(key=lambda f: -f[0])
    score, toks, atts = finished[0]
    if toks and toks[-1] == eos:
        toks, atts = toks[:-1], atts[:-1]
    toks, atts = toks[len(forced):], atts[len(forced):]
    out = []
    skip = 1 if c.get("add_source_bos") else 0
    for t, a in zip(toks, atts):
        if t == unk and source:
            out.append(source[int(np.argmax(a[skip:skip + len(source)]))])
        else:
            out.append(model.tgt_vocab[t])
    return score, out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--model", required=True)
    p.add_argument("--tokens", required=True)
    p.add_argument("--beam", type=int, default=4)
    p.add_argument("--length-penalty", type=float, default=0.2)
    p.add_argument("--max-length", type=int, default=256)
    p.add_argument("--min-length", type=int, default=1)
    p.add_argument("--prefix", default="")
    a = p.parse_args()
    score, toks = search(Model(a.model), a.tokens.split(), a.beam, a.length_penalty, a.max_length,
                         a.min_length, a.prefix.split())
    print("%.6f\t%s" % (score, " ".join(toks)))


if __name__ == "__main__":
    main()
