// The preview's check of what it hands to three.js (web/preview.js's clipFault), on clips made
// with three.js itself: a track whose key times and values disagree in count, times that stand
// still or go back, a value that is not a number. three.js's mixer may never return from such
// a clip, so the page must refuse each one before it plays it.
// usage: node --test tests/web/preview.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AnimationClip, NumberKeyframeTrack, QuaternionKeyframeTrack } from '../../web/node_modules/three/build/three.module.js';
import { clipFault } from '../../web/preview.js';

const quaternions = (count) => Array.from({ length: count * 4 }, (_, i) => (i % 4 === 3 ? 1 : 0));

test('a clip is played only when every track holds as many keys as values, in time order', () => {
  // name, times, values, the fault's words (null: playable)
  const rows = [
    ['keys and values agree', [0, 0.5, 1], quaternions(3), null],
    ['one key', [0], quaternions(1), null],
    ['a value more than keys (the last frame\'s key)', [0.4, 0.6, 0.8, 1, 1.25], quaternions(6), /5 key times for 24 values/],
    ['a key more than values', [0, 0.5, 1], quaternions(2), /3 key times for 8 values/],
    ['a key fewer, the values a whole multiple of the keys', [0.25], quaternions(2), /1 key times for 8 values/],
    ['a cubic spline\'s three values a key', [0, 1], quaternions(6), null],
    ['no key', [], [], /0 key times/],
    ['a time twice', [0, 0.5, 0.5, 1], quaternions(4), /do not increase at key 2/],
    ['a time going back', [0, 1, 0.5], quaternions(3), /do not increase at key 2/],
    ['a time not a number', [0, Number.NaN], quaternions(2), /do not increase at key 1/],
    ['a value not a number', [0, 1], [0, 0, 0, 1, 0, Number.NaN, 0, 1], /not a number/],
  ];
  for (const [what, times, values, fault] of rows) {
    const track = new QuaternionKeyframeTrack('bone_1.quaternion', [0], [0, 0, 0, 1]);
    // Set after construction: three.js's own constructor would not keep a short track as it is.
    track.times = new Float32Array(times);
    track.values = new Float32Array(values);
    const steady = new NumberKeyframeTrack('bone_0.scale', [0, 1], [1, 1]);
    const found = clipFault(new AnimationClip('WaveIHope', -1, [steady, track]));
    if (fault === null) {
      assert.equal(found, null, what);
    } else {
      assert.match(found ?? '', fault, what);
      assert.match(found, /bone_1\.quaternion/, `${what}: names the track`);
    }
  }
});
