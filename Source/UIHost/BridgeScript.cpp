#include "UIHost/BridgeScript.h"

std::string_view uihost::BridgeScript()
{
    // The engine installs the binding after scripts like this one ran, so it
    // is taken (and taken off the global object) at the first call.
    // The notation is the one bridge::ParseArguments reads: integers as JSON
    // integers, doubles as {"d": number or "NaN"/"Infinity"/"-Infinity"},
    // arrays as arrays. Strings that are not well-formed UTF-16 get U+FFFD in
    // place of their lone surrogates, as the engine's text conversion does.
    // Lists nested deeper than the native side takes are cut just below its
    // limit, so that the event is refused there whole, not half-read.
    static constexpr std::string_view script = R"js((() => {
  let binding = null;
  const takeBinding = () => {
    if (binding === null && typeof globalThis.__velmoraEmit === 'function') {
      binding = globalThis.__velmoraEmit;
      delete globalThis.__velmoraEmit;
    }
    return binding;
  };
  const stringify = JSON.stringify;
  const isArray = Array.isArray;
  const isInteger = Number.isInteger;
  const toWellFormed = String.prototype.toWellFormed;
  const deepest = 66;
  const convert = (value, depth) => {
    switch (typeof value) {
      case 'boolean':
        return value;
      case 'string':
        return toWellFormed.call(value);
      case 'number':
        if (isInteger(value) && !Object.is(value, -0)) {
          if (value >= -2147483648 && value <= 2147483647) {
            return value;
          }
          if (value > 2147483647 && value <= 4294967295) {
            return value | 0;
          }
        }
        if (value !== value) {
          return { d: 'NaN' };
        }
        if (value === Infinity || value === -Infinity) {
          return { d: value > 0 ? 'Infinity' : '-Infinity' };
        }
        return { d: value };
      default:
        if (isArray(value)) {
          if (depth >= deepest) {
            return [];
          }
          const list = [];
          for (let i = 0; i < value.length; ++i) {
            list.push(convert(value[i], depth + 1));
          }
          return list;
        }
        return null;
    }
  };
  const cef = {};
  cef.emit = function emit(...args) {
    try {
      const send = takeBinding();
      if (send !== null) {
        send(stringify(args.map((value) => convert(value, 2))));
      }
    } catch (e) {
    }
    return undefined;
  };
  globalThis.cef = cef;
})();
)js";
    return script;
}
